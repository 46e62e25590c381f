#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace MacHost {

// How the mascot looks: its mood. The text is the case name.
enum class Expression { ready, idle, identifying, engaged, noticing, failed, daydreaming, absorbed };

}  // namespace MacHost

template <>
struct Platform::Json::EnumText<MacHost::Expression> {
    using E = MacHost::Expression;
    static constexpr std::array cases{
        std::pair{E::ready, std::string_view("ready")},
        std::pair{E::idle, std::string_view("idle")},
        std::pair{E::identifying, std::string_view("identifying")},
        std::pair{E::engaged, std::string_view("engaged")},
        std::pair{E::noticing, std::string_view("noticing")},
        std::pair{E::failed, std::string_view("failed")},
        std::pair{E::daydreaming, std::string_view("daydreaming")},
        std::pair{E::absorbed, std::string_view("absorbed")},
    };
};

namespace MacHost {

inline constexpr std::array<Expression, 8> allExpressions{
    Expression::ready,  Expression::idle,        Expression::identifying, Expression::engaged,
    Expression::noticing, Expression::failed,    Expression::daydreaming, Expression::absorbed};

// The case name; the expression of exactly that name (case-sensitive), else none.
std::string_view text(Expression expression);
std::optional<Expression> expression(std::string_view text);

}  // namespace MacHost
