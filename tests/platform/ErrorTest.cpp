/*
 * Tests platform::Error. is() must match domain and code together. description() appends the
 * underlying error in parentheses. userInfo keeps its entries. setError accepts a null destination
 * and otherwise copies the error into it.
 */
#include "platform/Error.h"

#include <gtest/gtest.h>

TEST(Error, CarriesItsCauseAndEntries) {
    const platform::Error cause(QStringLiteral("io"), 5, QStringLiteral("disk full"));
    const platform::Error error =
        platform::Error(QStringLiteral("com.quolmar.brindlecove.history-store"), 3,
                        QStringLiteral("历史记录保存失败"), {{QStringLiteral("path"), QStringLiteral("/x")}})
            .withUnderlying(cause);

    EXPECT_TRUE(error.is(QStringLiteral("com.quolmar.brindlecove.history-store"), 3));
    EXPECT_FALSE(error.is(QStringLiteral("io"), 3));
    ASSERT_TRUE(error.underlying);
    EXPECT_EQ(error.underlying->message, QStringLiteral("disk full"));
    EXPECT_EQ(error.userInfo.value(QStringLiteral("path")).toString(), QStringLiteral("/x"));
    EXPECT_EQ(error.description(),
              QStringLiteral("com.quolmar.brindlecove.history-store 3: 历史记录保存失败 (io 5: disk full)"));

    // A null destination must be accepted without effect.
    platform::setError(nullptr, error); // a caller that does not want the error
    platform::Error out;
    platform::setError(&out, error);
    EXPECT_EQ(out.code, 3);
}
