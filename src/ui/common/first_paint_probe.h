#pragma once
// For measuring start-up from outside: with VELTRIM_FIRST_PAINT_PROBE set to a
// window title, the first paint of a window whose title starts with it prints
// "first-paint-ms <milliseconds since the epoch>" on standard output and the
// process ends there. Without it nothing happens.

class QApplication;

void InstallFirstPaintProbe(QApplication& application);
