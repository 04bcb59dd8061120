#pragma once

#include "platform/ChildProcess.h"

#include <QString>

#include <chrono>
#include <memory>
#include <sys/types.h>

// Every helper this program launches is recorded in the standard defaults with its
// process identifier and executable, so that one left behind by a crashed run is stopped
// at the next launch; a recorded identifier is only signalled while it still runs exactly
// the recorded executable.

inline const QString LXLocalRuntimeStateDidChangeNotification =
    QStringLiteral("BrindlecoveLocalRuntimeStateDidChange");

// Writes the record of a just-launched helper (nothing for a null process, an identifier
// of 1 or lower or an empty executable).
void recordManagedLocalProcess(const std::shared_ptr<platform::ChildProcess> &process, bool localA);
// Removes the record unless it belongs to another (later) helper.
void clearManagedLocalProcessRecordForLocalA(bool localA, qint64 processIdentifier);
// How long a helper has to end after SIGTERM before it is sent SIGKILL.
inline constexpr std::chrono::milliseconds kManagedProcessTerminationGrace{500};

// Stops the recorded helper when it still runs its recorded executable (SIGTERM, then
// SIGKILL once `grace` has passed without it ending), then removes the record.
void terminateRecordedLocalProcessForLocalA(
    bool localA, std::chrono::milliseconds grace = kManagedProcessTerminationGrace);
// Engine A's helper, then engine B's; once at launch.
void cleanupManagedLocalProcessesFromPreviousRun();
// Whether that process runs that executable (both paths standardised).
bool LXProcessMatchesExecutable(qint64 processIdentifier, const QString &executablePath);
// Posts "BrindlecoveLocalRuntimeStateDidChange" with no object.
void notifyLocalRuntimeStateChanged();

// Whether whatever listens on the loopback port is the helper recorded for the engine: it
// runs the recorded executable and holds the listening socket. Checked before anything is
// sent to a local engine.
bool LXLocalListenerIsManagedHelper(bool localA, quint16 port);

// Base64 text (default options) read as UTF-8; the empty text for empty or undecodable
// input.
QString LXDecodedRuntimeString(const QString &base64);
