// NumberFormatter: writes and reads numbers in a locale, over ICU.
//
// A bag of properties; the ICU formatter is built at first use after a change, so the order
// of the setters does not matter: setting the style never resets fraction digits set before.
// Properties left unset follow the style: none (no grouping, 0 fraction digits), decimal
// (grouping, 0 to 3 digits), currency (grouping, the currency's own digits).
// As on the platform, raising the minimum above the maximum raises the maximum, and lowering
// the maximum below the minimum lowers the minimum.
//
// `number` reads the whole text or nothing: "12abc" gives none, and with `allowsFloats` off
// "1.5" gives none.
//
// Owned by its user; one thread at a time. Copies carry the properties only.
#pragma once

#include <unicode/uversion.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class DecimalFormat;
U_NAMESPACE_END

namespace pf {

class NumberFormatter {
public:
    enum class Style { None, Decimal, Currency };
    // The most fraction digits a formatter shows.
    static constexpr int kMaxFractionDigits = 100;

    NumberFormatter();
    explicit NumberFormatter(Style style, std::string localeId = {});
    NumberFormatter(const NumberFormatter& other);
    NumberFormatter& operator=(const NumberFormatter& other);
    NumberFormatter(NumberFormatter&&) noexcept;
    NumberFormatter& operator=(NumberFormatter&&) noexcept;
    ~NumberFormatter();

    Style style() const { return m_style; }
    void setStyle(Style style);

    // Empty: the current locale.
    const std::string& localeId() const { return m_localeId; }
    void setLocale(std::string localeId);

    bool usesGroupingSeparator() const;
    void setUsesGroupingSeparator(bool uses);
    // The locale's separator unless one was set; an empty separator writes none.
    std::string groupingSeparator() const;
    void setGroupingSeparator(std::string separator);

    // 0 to kMaxFractionDigits; anything else is a programming error.
    int minimumFractionDigits() const;
    void setMinimumFractionDigits(int digits);
    int maximumFractionDigits() const;
    void setMaximumFractionDigits(int digits);

    // The code set, else the locale's currency, else "".
    std::string currencyCode() const;
    // An empty code clears it (the locale's currency applies again).
    void setCurrencyCode(std::string code);

    bool allowsFloats() const { return m_allowsFloats; }
    void setAllowsFloats(bool allows);

    // None when ICU cannot format (an unusable currency code).
    std::optional<std::string> string(double value) const;
    // The number written by the whole text; none for an empty text, trailing characters, or a
    // fraction while `allowsFloats` is off.
    std::optional<double> number(std::string_view text) const;
    // The decimal mark this formatter writes (the monetary one in currency style).
    std::string decimalSeparator() const;

    // The number of fraction digits a currency is written with (2 for EUR, 0 for JPY).
    static int defaultFractionDigits(std::string_view currencyCode);
    // The locale's currency code ("USD" for en_US), none for a locale without a region.
    static std::optional<std::string> localeCurrencyCode(const std::string& localeId = {});

    // An amount as a price: currency style, at most 2 fraction digits, in `code`, else in the
    // locale's currency, else in the formatter's own default.
    static std::optional<std::string> formatPrice(double amount,
                                                  const std::optional<std::string>& code = std::nullopt,
                                                  const std::string& localeId = {});
    // A byte count with a unit: "<n> bytes" below 1023, else "<x> KB", "MB" or "GB" (dividing
    // by 1024), x written in its shortest round-trip form with ".0" added when it has no
    // point. `unitText` translates the unit key ("bytes", "KB", "MB", "GB").
    static std::string formatSize(std::int64_t bytes,
                                  const std::function<std::string(std::string_view)>& unitText = nullptr);

private:
    icu::DecimalFormat* formatter() const;
    void changed();

    Style m_style = Style::None;
    std::string m_localeId;
    std::optional<bool> m_usesGrouping;
    std::optional<std::string> m_groupingSeparator;
    std::optional<int> m_minFraction;
    std::optional<int> m_maxFraction;
    std::string m_currencyCode;
    bool m_allowsFloats = true;
    mutable std::unique_ptr<icu::DecimalFormat> m_cache;
};

}  // namespace pf
