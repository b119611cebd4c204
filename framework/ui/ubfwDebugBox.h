#pragma once
// Shows the debug channel's messages in a message box captioned "Debug".
void InstallDebugMessageBox();
