#pragma once
// Random identifiers in the platform's text form.

#include <QString>

namespace platform {

class Uuid {
public:
    // A random (version 4) UUID as 36 upper-case characters: "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    static QString newString();
};

} // namespace platform
