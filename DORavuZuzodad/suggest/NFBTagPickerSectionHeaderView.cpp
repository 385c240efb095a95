/*
 * Hands the frame to the base class; the outlets start empty.
 */
#include "DORavuZuzodad/suggest/NFBTagPickerSectionHeaderView.hpp"

NFBTagPickerSectionHeaderView::NFBTagPickerSectionHeaderView(const pf::Rect& frame)
    : pf::UICollectionReusableView(frame) {}
