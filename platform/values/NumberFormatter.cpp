/*
 * Formats and parses numbers through an ICU DecimalFormat that is derived from stored properties.
 * Setters record a value and drop the cached formatter; the next call that needs it rebuilds it
 * from the getters, which merge explicit settings with the defaults of the style, locale and
 * currency. Because const methods can fill that cache, even they must not run concurrently on one
 * object. The static helpers for prices and byte sizes sit on top and keep nothing between calls.
 */
#include "platform/values/NumberFormatter.hpp"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>
#include <unicode/ucurr.h>

#include <algorithm>
#include <charconv>

#include "platform/runtime/Error.hpp"
#include "platform/values/FormatterIcu.hpp"

namespace pf {

namespace {

// Checks the form only: three ASCII letters of either case. A code that passes need not name an
// existing currency.
bool isCurrencyCodeShape(std::string_view code) {
    return code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

// Shortest text that reads back as the same double, in plain (not exponent) notation.
std::string shortestText(double value) {
    // Fixed notation can be long: the largest double has 309 digits before the point, and the
    // smallest need over 320 characters after it. The buffer holds either.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) {
        return "0";
    }
    return std::string(buffer, end);
}

}  // namespace

NumberFormatter::NumberFormatter() = default;

NumberFormatter::NumberFormatter(Style style, std::string localeId)
    : m_style(style), m_localeId(std::move(localeId)) {}

// The cache is left out on purpose, so a copy builds its own formatter at first use. A new
// property must be added to this list, or copies silently lose it.
NumberFormatter::NumberFormatter(const NumberFormatter& other)
    : m_style(other.m_style),
      m_localeId(other.m_localeId),
      m_usesGrouping(other.m_usesGrouping),
      m_groupingSeparator(other.m_groupingSeparator),
      m_minFraction(other.m_minFraction),
      m_maxFraction(other.m_maxFraction),
      m_currencyCode(other.m_currencyCode),
      m_allowsFloats(other.m_allowsFloats) {}

NumberFormatter& NumberFormatter::operator=(const NumberFormatter& other) {
    if (this != &other) {
        // Copying first and then moving reuses the copy constructor's list. The move also replaces
        // the target's cache with the copy's empty one, so no formatter built from the old
        // properties survives.
        NumberFormatter copy(other);
        *this = std::move(copy);
    }
    return *this;
}

NumberFormatter::NumberFormatter(NumberFormatter&&) noexcept = default;
NumberFormatter& NumberFormatter::operator=(NumberFormatter&&) noexcept = default;
NumberFormatter::~NumberFormatter() = default;

// A setter that skips this call would leave the formatter working with the old properties. It also
// invalidates the pointer that formatter() returned earlier.
void NumberFormatter::changed() {
    m_cache.reset();
}

void NumberFormatter::setStyle(Style style) {
    m_style = style;
    changed();
}

void NumberFormatter::setLocale(std::string localeId) {
    m_localeId = std::move(localeId);
    changed();
}

bool NumberFormatter::usesGroupingSeparator() const {
    // An explicit choice outlives later style changes; only an unset one follows the style.
    return m_usesGrouping.value_or(m_style != Style::None);
}

void NumberFormatter::setUsesGroupingSeparator(bool uses) {
    m_usesGrouping = uses;
    changed();
}

void NumberFormatter::setGroupingSeparator(std::string separator) {
    m_groupingSeparator = std::move(separator);
    changed();
}

std::string NumberFormatter::groupingSeparator() const {
    if (m_groupingSeparator) {
        return *m_groupingSeparator;
    }
    // Reads the locale's symbols directly, so asking for the separator doesn't build the
    // formatter.
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(detail::localeFor(m_localeId), status);
    return detail::toUtf8(symbols.getConstSymbol(
        m_style == Style::Currency ? icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol
                                   : icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
}

int NumberFormatter::minimumFractionDigits() const {
    int styleMin = m_style == Style::Currency ? defaultFractionDigits(currencyCode()) : 0;
    if (m_minFraction) {
        return *m_minFraction;
    }
    // An unset minimum gives way to an explicit maximum: for EUR with the maximum set to 0, the
    // style's 2 becomes 0.
    return m_maxFraction ? std::min(styleMin, *m_maxFraction) : styleMin;
}

int NumberFormatter::maximumFractionDigits() const {
    int styleMax = m_style == Style::Currency  ? defaultFractionDigits(currencyCode())
                   : m_style == Style::Decimal ? 3
                                               : 0;
    if (m_maxFraction) {
        return *m_maxFraction;
    }
    // The mirror case: decimal style with only a minimum of 5 reports a maximum of 5 instead of 3.
    return m_minFraction ? std::max(styleMax, *m_minFraction) : styleMax;
}

void NumberFormatter::setMinimumFractionDigits(int digits) {
    precondition(digits >= 0 && digits <= kMaxFractionDigits, "fraction digits must lie in 0…100");
    m_minFraction = digits;
    // Only an explicit maximum has to be moved here. An unset one is left unset and is reconciled
    // by its getter, so it can still follow the style.
    if (m_maxFraction && *m_maxFraction < digits) {
        m_maxFraction = digits;
    }
    changed();
}

void NumberFormatter::setMaximumFractionDigits(int digits) {
    precondition(digits >= 0 && digits <= kMaxFractionDigits, "fraction digits must lie in 0…100");
    m_maxFraction = digits;
    if (m_minFraction && *m_minFraction > digits) {
        m_minFraction = digits;
    }
    changed();
}

std::string NumberFormatter::currencyCode() const {
    if (!m_currencyCode.empty()) {
        return m_currencyCode;
    }
    return localeCurrencyCode(m_localeId).value_or("");
}

void NumberFormatter::setCurrencyCode(std::string code) {
    m_currencyCode = std::move(code);
    changed();
}

void NumberFormatter::setAllowsFloats(bool allows) {
    m_allowsFloats = allows;
    changed();
}

// Returns the cached formatter, building it when needed. The object keeps ownership. A failed
// build returns null and caches nothing, so the next call tries again.
icu::DecimalFormat* NumberFormatter::formatter() const {
    if (m_cache) {
        return m_cache.get();
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = detail::localeFor(m_localeId);
    std::unique_ptr<icu::NumberFormat> made(icu::NumberFormat::createInstance(
        locale, m_style == Style::Currency ? UNUM_CURRENCY : UNUM_DECIMAL, status));
    auto* decimal = dynamic_cast<icu::DecimalFormat*>(made.get());
    if (U_FAILURE(status) || decimal == nullptr) {
        return nullptr;
    }
    // Ownership passes from the base-class pointer to the derived one; release() must follow, or
    // the formatter would be deleted twice.
    std::unique_ptr<icu::DecimalFormat> format(decimal);
    made.release();

    if (m_style == Style::Currency) {
        std::string code = currencyCode();
        // With no code at all, the formatter keeps the currency ICU selected for the locale.
        if (!code.empty()) {
            if (!isCurrencyCodeShape(code)) {
                return nullptr;
            }
            icu::UnicodeString isoCode = detail::toUnicode(code);
            format->setCurrency(isoCode.getTerminatedBuffer(), status);
            if (U_FAILURE(status)) {
                return nullptr;
            }
        }
    }
    // The maximum first: ICU raises or lowers the other bound to keep min ≤ max.
    format->setMaximumFractionDigits(maximumFractionDigits());
    format->setMinimumFractionDigits(minimumFractionDigits());
    format->setGroupingUsed(usesGroupingSeparator());
    if (m_groupingSeparator) {
        // ICU hands out its symbols read-only, so a copy is edited and put back. Both grouping
        // symbols are replaced because currency style writes the monetary one.
        icu::DecimalFormatSymbols symbols(*format->getDecimalFormatSymbols());
        icu::UnicodeString separator = detail::toUnicode(*m_groupingSeparator);
        symbols.setSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol, separator);
        symbols.setSymbol(icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol, separator);
        format->setDecimalFormatSymbols(symbols);
    }
    format->setParseIntegerOnly(!m_allowsFloats);
    m_cache = std::move(format);
    return m_cache.get();
}

std::optional<std::string> NumberFormatter::string(double value) const {
    icu::DecimalFormat* format = formatter();
    if (format == nullptr) {
        return std::nullopt;
    }
    icu::UnicodeString out;
    format->format(value, out);
    return detail::toUtf8(out);
}

std::optional<double> NumberFormatter::number(std::string_view text) const {
    icu::DecimalFormat* format = formatter();
    if (format == nullptr || text.empty()) {
        return std::nullopt;
    }
    icu::UnicodeString input = detail::toUnicode(text);
    icu::Formattable result;
    icu::ParsePosition position(0);
    format->parse(input, result, position);
    // ICU stops quietly at the first character it can't use, so the end position must equal the
    // input length. "12abc" stops at 2 of 5; "1.5" in integer-only mode stops at the decimal mark,
    // at 1 of 3. Both are rejected.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    double value = result.getDouble(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return value;
}

std::string NumberFormatter::decimalSeparator() const {
    auto symbol = m_style == Style::Currency ? icu::DecimalFormatSymbols::kMonetarySeparatorSymbol
                                             : icu::DecimalFormatSymbols::kDecimalSeparatorSymbol;
    // The live formatter's symbols are preferred; the locale's own serve when no formatter can be
    // built, for instance with a malformed currency code.
    if (icu::DecimalFormat* format = formatter()) {
        return detail::toUtf8(format->getDecimalFormatSymbols()->getConstSymbol(symbol));
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(detail::localeFor(m_localeId), status);
    return detail::toUtf8(symbols.getConstSymbol(symbol));
}

int NumberFormatter::defaultFractionDigits(std::string_view currencyCode) {
    // A malformed or empty code gets 2 digits, as does a failed lookup, so callers always have a
    // usable count.
    if (!isCurrencyCodeShape(currencyCode)) {
        return 2;
    }
    icu::UnicodeString isoCode = detail::toUnicode(currencyCode);
    UErrorCode status = U_ZERO_ERROR;
    int32_t digits = ucurr_getDefaultFractionDigits(isoCode.getTerminatedBuffer(), &status);
    return U_FAILURE(status) ? 2 : digits;
}

std::optional<std::string> NumberFormatter::localeCurrencyCode(const std::string& localeId) {
    std::string name = localeId.empty() ? detail::currentLocaleId() : localeId;
    // Room for a three-letter code and its terminator.
    UChar buffer[4] = {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucurr_forLocale(name.c_str(), buffer, 4, &status);
    if (U_FAILURE(status) || length != 3) {
        return std::nullopt;
    }
    return detail::toUtf8(icu::UnicodeString(buffer, length));
}

std::optional<std::string> NumberFormatter::formatPrice(double amount, const std::optional<std::string>& code,
                                                        const std::string& localeId) {
    NumberFormatter formatter(Style::Currency, localeId);
    // Only the maximum is fixed, so the minimum still follows the currency: EUR shows exactly 2
    // digits, JPY shows 0 to 2, and a three-digit currency is cut to 2.
    formatter.setMaximumFractionDigits(2);
    if (code) {
        formatter.setCurrencyCode(*code);
    }
    return formatter.string(amount);
}

std::string NumberFormatter::formatSize(std::int64_t bytes,
                                        const std::function<std::string(std::string_view)>& unitText) {
    auto unit = [&](std::string_view key) { return unitText ? unitText(key) : std::string(key); };
    double size = static_cast<double>(bytes);
    // The switch comes at 1023, not 1024: 1022 stays "1022 bytes", while 1023 becomes
    // "0.9990234375 KB". Negative counts stay in bytes whatever their size.
    if (size < 1023.0) {
        return std::to_string(bytes) + " " + unit("bytes");
    }
    const char* units[] = {"KB", "MB", "GB"};
    std::size_t index = 0;
    size /= 1024.0;
    // The same limit moves KB to MB and MB to GB; the index bound keeps larger sizes in GB.
    // Dividing by 1024 is exact in binary, so 1536 bytes gives precisely 1.5.
    while (size >= 1023.0 && index < 2) {
        size /= 1024.0;
        ++index;
    }
    std::string text = shortestText(size);
    // Whole results get a decimal part, so 2048 bytes reads "2.0 KB".
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text + " " + unit(units[index]);
}

}  // namespace pf
