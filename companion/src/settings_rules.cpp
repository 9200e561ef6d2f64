/*
 * Pairs setting keys with rules in one table and turns a value that breaks its rule into a
 * sentence. The lookup finds the key's entry, and std::visit then picks the overload of Problem
 * for that rule's type, which answers nothing for a good value or the words that follow the key. A
 * new type of rule needs its struct, a place in the Rule variant and an overload in Problem, or
 * the visit does not compile.
 */
#include "settings_rules.hpp"

#include "records.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace companion {

namespace {

struct Text {};
struct Flag {};
// Both bounds are inclusive, and one that is absent is not checked.
struct Number {
    bool whole = false;
    std::optional<long long> min;
    std::optional<long long> max;
};
struct Choice {
    std::vector<std::string> values;
};
struct Texts {
    std::size_t most;
};
struct Colours {
    std::vector<std::string> keys;
};
using Rule = std::variant<Text, Flag, Number, Choice, Texts, Colours>;

struct Setting {
    const char* key;
    Rule rule;
};

// Built once, on the first call, and shared by later ones; the keys of statusColors are copied
// from taskStatuses at that moment.
const std::vector<Setting>& settings() {
    static const std::vector<Setting> table{
        {"timerBarDisplayMode", Choice{{"carousel", "expanded"}}},
        {"notificationInterval", Number{}},
        {"browserNotificationsEnabled", Flag{}},
        {"statusColors", Colours{{taskStatuses.begin(), taskStatuses.end()}}},
        {"glowIntensity", Number{false, 0, 100}},
        {"backdropBlur", Number{}},
        {"shadowSpread", Number{}},
        {"operatorName", Text{}},
        {"systemName", Text{}},
        {"terminalHistory", Texts{100}},
        {"serverPort", Number{true, 1, 65535}},
        {"idleThreshold", Number{true, 0, 1440}},
        {"onSleep", Choice{{"ask", "stop timers", "keep running"}}},
    };
    return table;
}

std::string joined(const std::vector<std::string>& values) {
    std::string list;
    for (const auto& v : values) list += (list.empty() ? "" : ", ") + v;
    return list;
}

bool isColour(const Json& value) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    // The length is tested first, so reading text[0] and starting at the second character stay
    // within the text. The cast is needed because isxdigit is undefined for negative values, which
    // a plain char can hold. '#00fbfb' passes, '#0fb' fails on its length.
    return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

struct Problem {
    const Json& value;

    std::optional<std::string> operator()(const Text&) const {
        if (value.is_string()) return std::nullopt;
        return "must be a text";
    }
    std::optional<std::string> operator()(const Flag&) const {
        if (value.is_boolean()) return std::nullopt;
        return "must be true or false";
    }
    std::optional<std::string> operator()(const Number& rule) const {
        std::string noun = rule.whole ? "a whole number" : "a number";
        std::string phrase = rule.min && rule.max ? "must be " + noun + " from " + std::to_string(*rule.min) + " to " + std::to_string(*rule.max) : "must be " + noun;
        if (!value.is_number()) return phrase;
        double number = value.get<double>();
        // Wholeness is judged by value and not by JSON type: for serverPort 8080.0 passes, 80.5
        // fails the floor test and 0 fails the minimum.
        bool fits = std::isfinite(number) && (!rule.whole || number == std::floor(number)) && !(rule.min && number < static_cast<double>(*rule.min)) &&
                    !(rule.max && number > static_cast<double>(*rule.max));
        if (fits) return std::nullopt;
        return phrase;
    }
    std::optional<std::string> operator()(const Choice& rule) const {
        // The type test has to come first, since get_ref throws when the value is not a string.
        if (value.is_string() && std::ranges::find(rule.values, value.get_ref<const std::string&>()) != rule.values.end()) return std::nullopt;
        return "must be one of " + joined(rule.values);
    }
    std::optional<std::string> operator()(const Texts& rule) const {
        if (value.is_array() && value.size() <= rule.most && std::ranges::all_of(value, [](const Json& v) { return v.is_string(); })) return std::nullopt;
        return "must be a list of at most " + std::to_string(rule.most) + " texts";
    }
    std::optional<std::string> operator()(const Colours& rule) const {
        // As long as the rule's keys are distinct, equal sizes with every key present leave no
        // room for an extra one.
        bool fits = value.is_object() && value.size() == rule.keys.size() &&
                    std::ranges::all_of(rule.keys, [&](const std::string& key) { return value.contains(key) && isColour(value[key]); });
        if (fits) return std::nullopt;
        return "must give each of " + joined(rule.keys) + " a colour like '#00fbfb'";
    }
};

}  // namespace

std::optional<std::string> settingProblem(std::string_view key, const Json& value) {
    if (value.is_null()) return std::nullopt;
    auto setting = std::ranges::find_if(settings(), [&](const Setting& s) { return key == s.key; });
    if (setting == settings().end()) return std::nullopt;
    auto problem = std::visit(Problem{value}, setting->rule);
    if (!problem) return std::nullopt;
    // For serverPort and the value 0 this gives "serverPort must be a whole number from 1 to
    // 65535".
    return std::string(key) + " " + *problem;
}

}  // namespace companion
