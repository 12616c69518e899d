#pragma once
// A mistake in respack's input (a missing file, a path the table format
// cannot hold, two things with one name): reported to the user as one line.
#include <stdexcept>
#include <string>

namespace respack {

class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace respack
