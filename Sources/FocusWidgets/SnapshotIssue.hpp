#pragma once

#include "Domain/ErrorIdentity.hpp"
#include "Platform/Foundation/Error.hpp"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace FocusWidgets {

// Why the widgets have no usable snapshot. Thrown as an error: domain "FocusWidgets.SnapshotIssue",
// code the case (invalid 0, unreadable 1, missing 2, unavailable 3).
class SnapshotIssue : public Platform::Error {
public:
    enum class Kind {
        invalid,      // the file was read but does not hold a valid snapshot
        unreadable,   // reading failed for another reason
        missing,      // there is no snapshot file yet
        unavailable,  // the shared folder cannot be located
    };

    // Why the content of the file is not a valid snapshot.
    enum class Cause { typeMismatch, missingField, missingValue, corrupted };

    static SnapshotIssue invalid(Cause cause);
    // `domain` and `code` are the failure's own; `identities` those of the failures under it.
    static SnapshotIssue unreadable(std::string domain, std::int64_t code, std::vector<Domain::ErrorIdentity> identities);
    static SnapshotIssue missing();
    static SnapshotIssue unavailable();

    // Reduces any failure to an issue: an issue as it is; a JSON decoding failure to `invalid` with
    // its cause (a wrong type, a missing key, a null for a required value, anything else); a file
    // that does not exist (ENOENT, ENOTDIR) to `missing`; anything else to `unreadable` with its
    // identity chain.
    static SnapshotIssue classify(const std::exception_ptr& failure);

    Kind kind() const { return kind_; }
    // For `invalid` only.
    Cause cause() const { return cause_; }
    // For `unreadable` only.
    const std::string& failureDomain() const { return failureDomain_; }
    std::int64_t failureCode() const { return failureCode_; }
    const std::vector<Domain::ErrorIdentity>& identities() const { return identities_; }

    // The message the widgets show, in the current language.
    std::string text() const;
    // The phrase for a cause, in the current language, used inside the message of `invalid`.
    static std::string text(Cause cause);

    std::string domain() const override { return "FocusWidgets.SnapshotIssue"; }
    std::int64_t code() const override { return static_cast<std::int64_t>(kind_); }
    std::string message() const override { return text(); }

    // Equal when the case and all its values are.
    bool operator==(const SnapshotIssue& other) const;

private:
    explicit SnapshotIssue(Kind kind) : kind_(kind) {}

    Kind kind_;
    Cause cause_ = Cause::corrupted;
    std::string failureDomain_;
    std::int64_t failureCode_ = 0;
    std::vector<Domain::ErrorIdentity> identities_;
};

}  // namespace FocusWidgets
