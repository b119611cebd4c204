#pragma once
// Shows the debug channel's messages in a message box captioned "Debug",
// through the installed message handler.
void InstallDebugMessageBox();
