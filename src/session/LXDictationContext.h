#pragma once

#include "platform/Workspace.h"

#include <QString>

#include <memory>
#include <optional>

struct LXPipelineHistoryContext;

// Whether an application can receive dictated text: it exists, still runs, and is neither
// this program nor a part of the desktop shell.
bool LXIsUserApplicationCandidate(const std::optional<platform::RunningApplication> &application,
                                  qint32 ownProcessIdentifier, platform::Workspace &workspace);

// The title of a preset polish level, as the menus show it.
QString LXPolishLevelMenuTitle(qint64 level);

// The scene label the recognizers and the polish prompt receive: "通用" for a custom
// style, else the label of the application in front (when it can receive text) or of the
// last one that could. `displayLevel` is the displayed polish level.
QString LXDictationSceneLabel(int displayLevel, const std::optional<platform::RunningApplication> &front,
                              bool frontIsCandidate,
                              const std::optional<platform::RunningApplication> &lastUserApplication,
                              platform::Workspace &workspace);

// The history context of a dictation whose capture has just started, with the labels the
// settings give now.
std::shared_ptr<LXPipelineHistoryContext> LXMakeDictationHistoryContext(bool memberSession, bool rawMode,
                                                                        const QString &targetApp);
