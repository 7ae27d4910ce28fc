#pragma once

// Whether windows with a transparent background look transparent: on X11 only
// while a compositing manager runs (it owns the selection _NET_WM_CM_S<screen>);
// other platforms always composite.
namespace Compositing {
bool active();
}
