/*
 * Checks the strict JSON readers: boolean, number and string return a value only when the JSON
 * value has that kind. integer additionally needs a whole number inside [min, max] that fits in
 * qint64. parseObject accepts only an object and can report why it failed.
 */
#include "platform/Json.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Json, StrictReadersAnswerOnlyForTheirKind) {
    // Dereferenced at once: this literal must parse as an object.
    const QJsonObject object = *json::parseObject(
        R"({"t":true,"n":3,"f":3.5,"w":3.0,"big":1e300,"s":"3","max":9223372036854775807,"neg":-4})");
    EXPECT_EQ(json::boolean(object["t"]), true);
    EXPECT_EQ(json::boolean(object["n"]), std::nullopt);
    EXPECT_EQ(json::number(object["t"]), std::nullopt);
    EXPECT_EQ(json::number(object["f"]), 3.5);
    EXPECT_EQ(json::string(object["s"]), QStringLiteral("3"));
    EXPECT_EQ(json::string(object["n"]), std::nullopt);

    struct Row {
        const char *key;
        qint64 min, max;
        std::optional<qint64> expected;
    };
    // 3.0 counts as an integer and 3.5 does not; 1e300 is beyond qint64 even with the widest
    // bounds; the largest qint64 comes back exact; a missing key gives nullopt.
    const Row rows[] = {
        {"n", 0, 10, 3},
        {"n", 4, 10, std::nullopt},
        {"w", 0, 10, 3},
        {"f", 0, 10, std::nullopt},
        {"big", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), std::nullopt},
        {"t", 0, 10, std::nullopt},
        {"s", 0, 10, std::nullopt},
        {"max", 0, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {"neg", -10, 0, -4},
        {"absent", 0, 10, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(json::integer(object[QLatin1String(row.key)], row.min, row.max), row.expected);
    }
}

TEST(Json, ParseObjectExplainsWhatIsWrong) {
    QString reason;
    // A valid array is still refused, since only an object is accepted, and a reason is filled in.
    EXPECT_FALSE(json::parseObject("[1,2]", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(json::parseObject("{\"a\":", &reason));
    // The reason pointer is optional.
    EXPECT_TRUE(json::parseObject("{}"));
}
