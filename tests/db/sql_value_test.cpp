/*
 * Checks that SqlValue takes its kind from the C++ type it is built from, that a null timestamp
 * keeps its Timestamp kind, and that conversions trim text, print 64-bit numbers in full and give
 * empty bytes for NULL.
 */
#include "db/SqlValue.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlValue, KindsAndConversions)
{
    EXPECT_EQ(SqlValue(qint64(5)).kind(), SqlValue::Kind::Int64);
    EXPECT_EQ(SqlValue(5).kind(), SqlValue::Kind::Int32);
    EXPECT_EQ(SqlValue("x").kind(), SqlValue::Kind::Text);
    EXPECT_TRUE(SqlValue(QDateTime()).isNull());
    EXPECT_EQ(SqlValue(QDateTime()).kind(), SqlValue::Kind::Timestamp);
    EXPECT_EQ(SqlValue(" 42 ").toInt(), 42);
    EXPECT_EQ(SqlValue(int64_t(1) << 40).toString(), "1099511627776");
    EXPECT_TRUE(SqlValue::null(SqlValue::Kind::Binary).toByteArray().isEmpty());
    EXPECT_FALSE(SqlValue(QString()) == SqlValue::null(SqlValue::Kind::Text));  // empty text is not NULL
}

}  // namespace
