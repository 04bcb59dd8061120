#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Where the credential store keeps the bytes of its one item. The out-parameter is filled
// only on failure: no bytes and an untouched error mean there is no item.
class LXCredentialBackingStore {
public:
    virtual ~LXCredentialBackingStore() = default;

    virtual std::optional<QByteArray> dataForAccount(const QString &account, platform::Error *error) = 0;
    // Creates the item or replaces its bytes.
    virtual bool setDataForAccount(const QByteArray &data, const QString &account,
                                   platform::Error *error) = 0;
    // True when the item is gone afterwards, also when there was none.
    virtual bool removeAccount(const QString &account, platform::Error *error) = 0;
};
