#pragma once

// Whether the desktop asks programs to reduce motion. In order:
// - the environment variable TOVRIN_REDUCE_MOTION ("1"/"true"/"yes" reduce,
//   "0"/"false"/"no" animate);
// - on KDE Plasma, an animation speed of 0 in kdeglobals ([KDE]
//   AnimationDurationFactor);
// - GNOME's org.gnome.desktop.interface enable-animations switched off.
// Otherwise motion is allowed.
namespace MotionPreference {

bool reduceMotion();

}  // namespace MotionPreference
