// How the drawer picker shows its items: a list, with or without a search field, or a
// collection (never with a search field). A plain value.
#pragma once

class OVBasicInputLayoutMode {
public:
    enum class Kind { list, collection };

    static OVBasicInputLayoutMode list(bool showSearch) { return {Kind::list, showSearch}; }
    static OVBasicInputLayoutMode collection() { return {Kind::collection, false}; }

    Kind kind() const { return m_kind; }
    // Whether a list shows a search field; false for a collection.
    bool showSearch() const { return m_showSearch; }

    friend bool operator==(const OVBasicInputLayoutMode&, const OVBasicInputLayoutMode&) = default;

private:
    OVBasicInputLayoutMode(Kind kind, bool showSearch) : m_kind(kind), m_showSearch(showSearch) {}
    Kind m_kind;
    bool m_showSearch;
};
