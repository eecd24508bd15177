/*
 * Checks that parseDateTime turns a date with an offset into the right instant and refuses other
 * forms, and that formatDateTime writes an instant in UTC.
 */
#include "exchange/DateTime.h"

#include <gtest/gtest.h>

namespace skiffwise {
namespace {

TEST(DateTime, NumericOffsetIsTheSameInstantAsUtc) {
  // An offset is taken away to reach UTC: 10:26:53 less 1:00 is 09:26:53. With -09:30 it is added,
  // so 23:56:53 passes midnight to 09:26:53 on the next day.
  EXPECT_EQ(parseDateTime("2025-03-14T10:26:53+01:00"), parseDateTime("2025-03-14T09:26:53Z"));
  EXPECT_EQ(parseDateTime("2025-03-13T23:56:53-09:30"), parseDateTime("2025-03-14T09:26:53Z"));
}

struct DateCase {
  const char* text;
  bool accepted;
};

class DateForms : public testing::TestWithParam<DateCase> {};

TEST_P(DateForms, AcceptsOnlyTheInternetForm) {
  EXPECT_EQ(parseDateTime(GetParam().text).has_value(), GetParam().accepted) << GetParam().text;
}

// The year 2000 divides by 400 and has a 29 February; 1900 divides by 100 only and has none.
// Offsets reach 23:59 either way. Second 60, fractions, lower-case letters, a missing offset and
// one without its colon are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, DateForms,
    testing::Values(DateCase{"2025-03-14T09:26:53Z", true}, DateCase{"2024-02-29T00:00:00Z", true},
                    DateCase{"2000-02-29T23:59:59+23:59", true}, DateCase{"0000-01-01T00:00:00-23:59", true},
                    DateCase{"9999-12-31T23:59:59Z", true}, DateCase{"2025-02-29T00:00:00Z", false},
                    DateCase{"2025-02-30T00:00:00Z", false}, DateCase{"1900-02-29T00:00:00Z", false},
                    DateCase{"2025-04-31T00:00:00Z", false}, DateCase{"2025-13-01T00:00:00Z", false},
                    DateCase{"2025-00-10T00:00:00Z", false}, DateCase{"2025-01-00T00:00:00Z", false},
                    DateCase{"2025-03-14T24:00:00Z", false}, DateCase{"2025-03-14T09:60:00Z", false},
                    DateCase{"2025-03-14T09:26:60Z", false}, DateCase{"2025-03-14t09:26:53Z", false},
                    DateCase{"2025-03-14T09:26:53z", false}, DateCase{"2025-03-14 09:26:53Z", false},
                    DateCase{"2025-03-14T09:26:53.5Z", false}, DateCase{"2025-03-14T09:26:53", false},
                    DateCase{"2025-03-14T09:26:53+24:00", false},
                    DateCase{"2025-03-14T09:26:53+01:60", false}, DateCase{"2025-03-14T09:26:53+0100", false},
                    DateCase{"2025-3-14T09:26:53Z", false}, DateCase{"+025-03-14T09:26:53Z", false},
                    DateCase{"", false}));

TEST(DateTime, FormatsAsUtcToWholeSeconds) {
  // The offset is not kept: the hour moves from 10 to 09 and the text ends in Z.
  EXPECT_EQ(formatDateTime(*parseDateTime("2025-03-14T10:26:53+01:00")), "2025-03-14T09:26:53Z");
}

}  // namespace
}  // namespace skiffwise
