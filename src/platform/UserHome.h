#pragma once

#include <QString>
#include <optional>

// The user's home folder, where every folder of Tovrin's lies. Qt takes the
// root folder when HOME is unset or empty; like other desktop programs,
// Tovrin then takes the account's home from the password database instead.
namespace UserHome {

// Makes HOME name the user's home folder, before anything asks for a folder.
// Returns the message to print and exit with when there is none: HOME set to
// the root folder or a relative path; or HOME unset or empty and the account
// has no entry, an empty or relative one, the root folder, or a folder that
// does not exist.
std::optional<QString> ensure();

}  // namespace UserHome
