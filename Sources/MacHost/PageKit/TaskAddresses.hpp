#pragma once

#include "Domain/Activity.hpp"

#include <optional>
#include <string>

// The two addresses a task's object can hold, read in one place. The store keeps the web address
// seen in a browser window in `Object::address` and the link the application's parser reported for
// the item in `Object::page`; every page reads them through these two functions and never through
// the fields themselves.
namespace MacHost {

// The web address seen in the task's browser window (an http or https address with a host, as the
// store checked it); none without an object or without one.
std::optional<std::string> browserAddress(const Domain::Activity::Task& task);

// The link the application's parser reported for the task's item (any scheme, unchecked); none
// without an object or without one.
std::optional<std::string> reportedLink(const Domain::Activity::Task& task);

}  // namespace MacHost
