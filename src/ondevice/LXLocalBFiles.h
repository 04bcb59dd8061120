#pragma once

#include "platform/Error.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// Where local engine B's four files are, which port its resident server uses, and whether
// the engine can run at all. None of this keeps state; any thread may call it.

inline const QString LXLocalBHelperHost = QStringLiteral("127.0.0.1");
inline const QString LXLocalBErrorDomain = QStringLiteral("BrindlecoveEngineB");

// An error of "BrindlecoveEngineB"; a null message becomes "本地转写渠道 B转写失败".
platform::Error LXLocalBError(const QString &message, qint64 code);

// "BRINDLECOVE_LOCAL_B_PORT" when it is 1 to 65535, else 8786.
quint16 LXLocalBHelperEffectivePort();
// "http://127.0.0.1:<port><path>", the path given a leading "/".
QUrl LXLocalBHelperURL(const QString &path);

// The development tree: the installed data folder (never the current folder).
QString LXLocalBProjectRootURL();
// "EngineB" in the installed data folder.
QString LXLocalBBundledRootURL();

// The first path naming an existing item that is not a folder / an executable file.
QString LXFirstExistingFileURL(const QStringList &paths);
QString LXFirstExistingExecutableURL(const QStringList &paths);

// Each reads its environment variable first; a set variable that fails its check is an
// error of its own. Empty with a 404 error when nothing passes.
QString LXLocalBModelURL(const QString &model, platform::Error *error);
QString LXLocalBVADModelURL(platform::Error *error);
QString LXLocalBServerExecutableURL(platform::Error *error);
QString LXLocalBExecutableURL(platform::Error *error);

// The model and the VAD model resolve, and the server or the command-line tool does.
bool LXLocalBRuntimeAvailable(const QString &model, platform::Error *error);
// The model, the VAD model and the command-line tool resolve.
bool LXLocalBCompatibilityAvailable(const QString &model, platform::Error *error);

// GET "/health" within 1.5 s: healthy for a 2xx reply with a non-empty body. Blocking.
bool LXLocalBHelperHealthy(platform::Error *error);
