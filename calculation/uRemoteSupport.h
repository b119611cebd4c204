#pragma once
// Starting the vendor's remote-support program from the main window's
// command "Fernwartung".
//
//   StartRemoteSupport(true);   // the command: tells the user what failed
//
// Where it is looked for, in this order:
// - the setting "RemoteSupport" under the application key (the user's value
//   over the machine's): an http(s) link opened in the browser, or a command
//   line split into program and arguments (quotes group, no shell);
// - "TraloRemoteSupport" in the folder of the running program;
// - else the update program is started to install it (after a warning).
// Everything is started detached; the program does not wait for it.
#include <QString>

// The registry value naming another remote-support program or link.
QString RemoteSupportSettingName();
// The product the update program is asked to offer.
QString RemoteSupportProductID();
// "TraloRemoteSupport" beside the running program.
QString RemoteSupportFilename();
// The setting's text, trimmed; empty when not set.
QString RemoteSupportSetting();

// Starts the remote-support program. Without AShowMessages nothing is
// shown and the update program is not started when the program is missing.
// True when something was started.
bool StartRemoteSupport(bool AShowMessages);
