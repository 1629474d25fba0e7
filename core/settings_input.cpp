// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings_input.h"

#include "core/exercise_state.h"

#include <cstddef>

namespace core {

namespace {

// How much of a typed text the message quotes, in characters.
constexpr std::size_t quotedTextLimit = 40;

// The length of the UTF-8 sequence that starts with `lead`; a stray byte counts as one.
std::size_t sequenceLength(unsigned char lead)
{
    // Lead bytes 0xF0–0xF7 open four-byte sequences.
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    // 0xE0–0xEF open three-byte sequences; 0xF8 and above count as a single stray byte.
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    // ASCII and continuation bytes 0x80–0xBF count as one byte each.
    return 1;
}

// Unicode's white space, as a text field's user sees blanks: a no-break space
// pasted from a document is a blank too.
constexpr std::u32string_view blanks =
    U"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A"
    U"\u2028\u2029\u202F\u205F\u3000";

struct Character {
    char32_t code = 0;
    std::size_t length = 1;
};

// A sequence cut off by the end of the text comes back as its lead byte alone, one byte long.
Character characterAt(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = sequenceLength(lead);
    if (length == 1 || at + length > text.size())
        return {lead, 1};
    // Keeps the lead's payload bits: for "é", C3 A9 gives 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 =
    // 0xE9.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return {code, length};
}

bool isBlank(char32_t code)
{
    return blanks.find(code) != std::u32string_view::npos;
}

// Skips leading blanks a character at a time, then moves end past each later non-blank, which
// drops trailing blanks; an all-blank text gives an empty view.
std::string_view trimmedBlanks(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Character c = characterAt(text, begin);
        if (!isBlank(c.code))
            break;
        begin += c.length;
    }
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        const Character c = characterAt(text, at);
        at += c.length;
        if (!isBlank(c.code))
            end = at;
    }
    return text.substr(begin, end - begin);
}

// The text between Dutch quotation marks, cut short at whole characters.
std::string quoted(std::string_view text)
{
    // Counts characters, not bytes, so a cut never splits a sequence; 41 ASCII characters show 40
    // followed by an ellipsis.
    std::size_t at = 0;
    std::size_t characters = 0;
    while (at < text.size() && characters < quotedTextLimit) {
        at += characterAt(text, at).length;
        ++characters;
    }
    std::string shown(text.substr(0, at));
    if (at < text.size())
        shown += "\u2026";
    return "\u201E" + shown + "\u201D";
}

} // namespace

FieldReading readSettingsField(const SettingsField &field, std::string_view typed)
{
    // Conversion works on the text as typed; trimming serves only the message.
    const platform::Int32Result result = platform::toInt32(typed);
    if (result.isOk())
        return {result.value, {}};

    // With the blanks trimmed, a field holding only blanks counts as not filled in.
    const std::string_view shown = trimmedBlanks(typed);
    std::string message(field.name);
    // Out of range, a leading minus sign picks "too small", else "too big"; any other failure is
    // "not a whole number".
    if (shown.empty())
        message += " is niet ingevuld.";
    else if (result.error == platform::ConversionError::OutOfRange)
        message += " " + quoted(shown) + (shown.front() == '-' ? " is te klein." : " is te groot.");
    else
        message += " " + quoted(shown) + " is geen geheel getal.";
    message += "\n\nGeef een geheel aantal milliseconden tussen -2147483648 en 2147483647, bijvoorbeeld ";
    message += field.example;
    message += ".";
    return {std::nullopt, std::move(message)};
}

std::optional<SettingsRefusal> takeSettings(ExerciseState &state, std::string_view startText,
                                            std::string_view speedText)
{
    FieldReading interval = readSettingsField(startIntervalField, startText);
    if (!interval.value)
        return SettingsRefusal{SettingsRefusal::Field::StartInterval, std::move(interval.message)};
    // The interval is kept even when the acceleration below is then refused.
    state.flash_interval = *interval.value;

    FieldReading acceleration = readSettingsField(accelerationField, speedText);
    if (!acceleration.value)
        return SettingsRefusal{SettingsRefusal::Field::Acceleration, std::move(acceleration.message)};
    state.speed_step = *acceleration.value;
    return std::nullopt;
}

} // namespace core
