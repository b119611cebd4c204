#pragma once
// The option pages of TraloCalculation, registered once at start in the
// order the settings dialog saves them.
void RegisterOptionsFrames();
