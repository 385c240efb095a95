// What the date keyboard lets the user pick: a time, a date, or both. Constant data.
#pragma once

enum class OVDateInputMode { time, date, dateAndTime };
