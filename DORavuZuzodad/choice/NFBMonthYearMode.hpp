// Which wheels the month and year picker shows: a month wheel and a year wheel, or the year
// wheel alone.
#pragma once

enum class NFBMonthYearMode { yearMonth, year };
