#include "FocusWidgets/SnapshotIssue.hpp"

#include "Localization/Localized.hpp"
#include "Platform/Foundation/CodingError.hpp"

#include <cerrno>

namespace FocusWidgets {

SnapshotIssue SnapshotIssue::invalid(Cause cause) {
    SnapshotIssue issue(Kind::invalid);
    issue.cause_ = cause;
    return issue;
}

SnapshotIssue SnapshotIssue::unreadable(std::string domain, std::int64_t code,
                                        std::vector<Domain::ErrorIdentity> identities) {
    SnapshotIssue issue(Kind::unreadable);
    issue.failureDomain_ = std::move(domain);
    issue.failureCode_ = code;
    issue.identities_ = std::move(identities);
    return issue;
}

SnapshotIssue SnapshotIssue::missing() { return SnapshotIssue(Kind::missing); }

SnapshotIssue SnapshotIssue::unavailable() { return SnapshotIssue(Kind::unavailable); }

SnapshotIssue SnapshotIssue::classify(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SnapshotIssue& issue) {
        return issue;
    } catch (const Platform::DecodingError& error) {
        switch (error.kind()) {
        case Platform::DecodingError::Kind::typeMismatch: return invalid(Cause::typeMismatch);
        case Platform::DecodingError::Kind::keyNotFound: return invalid(Cause::missingField);
        case Platform::DecodingError::Kind::valueNotFound: return invalid(Cause::missingValue);
        case Platform::DecodingError::Kind::dataCorrupted: return invalid(Cause::corrupted);
        }
        return invalid(Cause::corrupted);
    } catch (const Platform::SystemError& error) {
        if (error.errnoValue() == ENOENT || error.errnoValue() == ENOTDIR) return missing();
    } catch (...) {
    }
    std::vector<Domain::ErrorIdentity> chain = Domain::ErrorIdentity::chain(failure);
    Domain::ErrorIdentity first = chain.front();
    chain.erase(chain.begin());
    return unreadable(std::move(first.domain), first.code, std::move(chain));
}

std::string SnapshotIssue::text() const {
    switch (kind_) {
    case Kind::invalid: return Localization::localized("小组件数据无法解析：%@。请打开 Tolvi 重新同步", text(cause_));
    case Kind::unreadable: {
        std::vector<Domain::ErrorIdentity> all{Domain::ErrorIdentity(failureDomain_, failureCode_)};
        all.insert(all.end(), identities_.begin(), identities_.end());
        return Localization::localized("小组件数据读取失败（%@）", Domain::ErrorIdentity::text(all));
    }
    case Kind::missing: return Localization::localized("尚无可读取的统计记录");
    case Kind::unavailable: return Localization::localized("小组件共享目录不可用");
    }
    return {};
}

std::string SnapshotIssue::text(Cause cause) {
    switch (cause) {
    case Cause::typeMismatch: return Localization::localized("数据类型不匹配");
    case Cause::missingField: return Localization::localized("数据缺少必需字段");
    case Cause::missingValue: return Localization::localized("数据缺少必需值");
    case Cause::corrupted: return Localization::localized("数据损坏或格式无效");
    }
    return {};
}

bool SnapshotIssue::operator==(const SnapshotIssue& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    case Kind::invalid: return cause_ == other.cause_;
    case Kind::unreadable:
        return failureDomain_ == other.failureDomain_ && failureCode_ == other.failureCode_ &&
               identities_ == other.identities_;
    case Kind::missing:
    case Kind::unavailable: return true;
    }
    return false;
}

}  // namespace FocusWidgets
