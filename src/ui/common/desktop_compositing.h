#pragma once
// Whether the desktop blends translucent windows with what lies beneath them.
// Without a compositing manager an X11 desktop shows the transparent pixels
// of such a window as black, so windows that draw their own shadow ask first.

// True on Wayland, and on X11 while a compositing manager runs; false on
// every other platform (offscreen, framebuffer, VNC).
bool DesktopShowsTranslucentWindows();
