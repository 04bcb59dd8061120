/*
 * Builds the models page under test inside a control-center harness, backed by an in-memory
 * keychain and a credential store of the fixture's own. The harness's own models page is hidden,
 * and a separately constructed LXCCModelsPage takes its place and geometry, so tests can reach the
 * page directly. Settings are written to defaults before the harness is made. Observers count
 * settings notices and record written keys from that point on. restart() tears everything down and
 * builds a fresh home and keychain between cases.
 */
#include "ModelsPageFixture.h"

#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCModelSelectView.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "settings/LXProviderKeychainBackingStore.h"
#include "settings/LXSettingsNotifications.h"
#include "support/TestEnvironment.h"

#include <QLineEdit>

namespace modelstest {

void ModelsPageFixture::SetUp() {
    // The frame's own models page reads the standard keychain: never the user's.
    previousKeychain = platform::Keychain::standard();
    platform::Keychain::setStandard(std::make_shared<platform::InMemoryKeychain>());
    LXCredentialStore::sharedStore().clearProcessCache();
    store = std::make_unique<LXCredentialStore>(
        std::make_shared<LXProviderKeychainBackingStore>(LXCredentialStoreService, keychain),
        platform::Defaults::standard());
}

void ModelsPageFixture::TearDown() {
    // Observers go first so no teardown notification reaches the counters. The page is dropped
    // before the harness whose controller it was built on.
    observing.reset();
    page.reset();
    harness.reset();
    LXCredentialStore::sharedStore().clearProcessCache();
    platform::Keychain::setStandard(previousKeychain);
}

void ModelsPageFixture::restart() {
    // keychain is replaced between TearDown and SetUp, so the new store in SetUp is built over the
    // fresh one.
    TearDown();
    testsupport::resetHome();
    keychain = std::make_shared<platform::InMemoryKeychain>();
    SetUp();
}

void ModelsPageFixture::build(const QVariantMap &settings, LXControlCenterActionTarget *target) {
    platform::Defaults &defaults = platform::Defaults::standard();
    // Written before the harness exists, so the controller and page read these values when they
    // are built.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        defaults.set(it.key(), it.value());
    harness = std::make_unique<cctest::Harness>(target);
    harness->onDeviceUnservedLocale = onDeviceUnservedLocale;
    LXControlCenterWindowController &controller = *harness->controller;
    controller.showPage(LXCCPageModels);
    QWidget *framePage = controller.page(LXCCPageModels);
    // Built after the frame's own, so the window's layout passes place this page's views.
    page = std::make_unique<LXCCModelsPage>(
        *harness->controller,
        LXCCModelsPage::Environment{LXCCModelsCredentials::overStore(*store), &scheduler});
    view = page->modelsPage();
    view->setParent(framePage->parentWidget());
    view->setGeometry(framePage->geometry());
    framePage->hide();
    view->show();
    controller.captureAdaptiveBaseline(view, true);
    layOut();
    controller.window()->show();

    // Reset after the page is built, so notices posted while building are not counted.
    settingsNotices = 0;
    writtenKeys.clear();
    observing = std::make_unique<QObject>();
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(LXSettingsChangedNotification, nullptr, observing.get(),
                       [this](const platform::Notification &) { ++settingsNotices; });
    center.addObserver(platform::Defaults::didChangeNotification(), nullptr, observing.get(),
                       [this](const platform::Notification &notification) {
                           writtenKeys << notification.userInfo.value(QStringLiteral("key")).toString();
                       });
}

void ModelsPageFixture::layOut() {
    LXControlCenterWindowController &controller = *harness->controller;
    // The first pass sizes the frame's page. Its geometry is copied onto this page, then its
    // adaptive children are laid out, and a second pass settles the window around them.
    controller.layoutControlCenterForCurrentSize();
    view->setGeometry(controller.page(LXCCPageModels)->geometry());
    controller.layoutAdaptiveDescendants(view);
    controller.layoutControlCenterForCurrentSize();
}

void ModelsPageFixture::storeKey(const QString &provider, LXCCProviderKind kind, const QString &key) {
    ASSERT_TRUE(store->setCredentialForProvider(key, provider, LXCCProviderKindPurpose(kind)));
}

QString ModelsPageFixture::storedKey(const QString &provider, LXCCProviderKind kind) {
    return store->credentialForProvider(provider, LXCCProviderKindPurpose(kind));
}

void ModelsPageFixture::choose(LXCCModelSelectView *select, const QString &title) {
    select->selectModel(title);
}

void ModelsPageFixture::endEditing(LXCCInputView *input, const QString &text) {
    // setText alone does not emit editingFinished, so the signal is sent by hand to run the page's
    // end-of-edit handling.
    input->setText(text);
    emit input->activeField()->editingFinished();
}

} // namespace modelstest
