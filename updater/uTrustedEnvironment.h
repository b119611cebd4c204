#pragma once
// What the updater may take from its environment when it runs as root.
// Started with a user's environment ("sudo -E", "su" without "-l"), root
// would otherwise load whatever code that user names: Qt's plugin paths
// and plugin choices, and the modules of the toolkit a Qt platform theme
// brings along (GTK, GIO). TMPDIR would let the user swap what root
// downloads. These variables are dropped before QApplication exists and
// before any temporary file is made:
//
//   int main(int argc, char **argv)
//   {
//     DropUntrustedEnvironment();
//     ...
//     QApplication App(argc, argv);
//
// QT_QPA_PLATFORM stays (it only picks one of the installed platform
// plugins, and the updater needs it to reach the display); LD_* variables
// are the dynamic loader's, which has read them before main.

// As root (effective user id 0): removes from the process environment
// every QT_* variable with "PLUGIN" in its name (QT_PLUGIN_PATH,
// QT_QPA_PLATFORM_PLUGIN_PATH, QT_QPA_GENERIC_PLUGINS, QT_DEBUG_PLUGINS),
// Qt's choices of platform theme, style, input method and GL, Wayland and
// EGLFS integrations, the GTK and GIO module variables, and TMPDIR. For any
// other user nothing changes.
void DropUntrustedEnvironment();
