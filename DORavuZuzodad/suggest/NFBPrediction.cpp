/*
 * Takes the text and the payload by value and moves them into the members.
 */
#include "DORavuZuzodad/suggest/NFBPrediction.hpp"

NFBPrediction::NFBPrediction(std::optional<std::string> string, std::any context)
    : string(std::move(string)), context(std::move(context)) {}
