#pragma once

#include "controlcenter/history/LXCCHistoryDataActions.h"
#include "controlcenter/history/LXCCHistoryPageState.h"
#include "controlcenter/layout/LXCCPageLayouts.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "kit/LXCCHistoryFilterSegmentedControl.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"

#include <QPushButton>

#include "kit/LXCCActionView.h"

class LXCCHistoryListModel;
class LXCCHistoryListView;
class LXRecoveryTaskStore;

// The 历史记录 page: the search row, the list of records by day and the selected record's
// detail, kept in step with the history and recovery stores. The page view is built once; the
// list is a model over the listed records, drawn only where it shows, and is planned again and
// the detail rebuilt whenever the state changes. The window's layout
// places it: the page hands over its views through the environment and asks for a layout pass
// after each rebuild. Main thread.
class LXCCHistoryPage : public QObject {
    Q_OBJECT
public:
    struct Environment {
        LXHistoryStore *store = nullptr;
        LXRecoveryTaskStore *recovery = nullptr;
        platform::Defaults *defaults = nullptr;
        // A render or preview: the store is not reloaded and the list stays empty.
        bool preview = false;
        std::function<QDateTime()> now;
        // Shows the history card of the settings page.
        std::function<void()> openHistorySettings;
        // The window the page's alerts belong to.
        std::function<QWidget *()> window;
        // The views the window's layout places (required; kept as long as the page). The page
        // fills them as it builds and keeps the content heights and the detail's arrangement
        // current.
        LXCCHistoryLayoutViews *layoutViews = nullptr;
        // Records the layout baselines of the view and of everything below it, then lays the
        // window out.
        std::function<void(QWidget *view)> layoutWindow;
    };

    explicit LXCCHistoryPage(Environment environment, QObject *parent = nullptr);
    ~LXCCHistoryPage() override;

    // Fills the page view (756 x 614, its title already on it) and loads the records.
    void buildInto(LXCCFlippedView *page);

    // Reads the store again, applies retention and shows the result.
    void reloadHistoryPage();
    void historyStoreDidChange();
    void recoveryTaskStoreDidChange();

    LXCCHistoryPageState &state() { return state_; }
    LXCCHistoryDataActions &actions() { return *actions_; }

    // The page's parts, for the window's layout and for tests.
    LXCCInputView *searchInput() const { return searchInput_; }
    QPushButton *searchClearButton() const { return searchClearButton_; }
    LXCCHistoryFilterSegmentedControl *filterControl() const { return filterControl_; }
    LXCCTextLabel *countLabel() const { return countLabel_; }
    LXCCFlippedView *listDocument() const { return listDocument_; }
    LXCCFlippedView *detailDocument() const { return detailDocument_; }
    LXCCScrollView *detailScrollView() const { return detailScrollView_; }
    bool detailUsesSideBySideLayout() const { return views_.detailUsesSideBySideLayout; }
    LXCCHistoryListView *listView() const;

    // Appends the developer view of the record to the detail from `startY` down (the groups
    // of LXCCHistoryDiagnosticGroups and the result explanation) and sizes the detail to it.
    // Nothing on the page calls it.
    void rebuildHistoryDeveloperDiagnostics(const LXHistoryRecord &record, double startY);
    // One group at `y`: a separator when below the top, its title and its rows; answers the y
    // below it.
    double addHistoryDiagnosticGroup(const QString &title, const QList<std::pair<QString, QString>> &fields,
                                     const QVariantMap &values, double y);

    // The handlers of the page's controls.
    void searchChanged();
    void clearSearch();
    void filterChanged(int segment);
    void rowSelected(const QString &recordIdentifier);
    void sectionToggled(const QString &sectionIdentifier);
    void favoriteToggled(const QString &recordIdentifier);

signals:
    // A reload or a store change was applied: the history settings controls elsewhere show
    // the store's state again.
    void storeStateApplied();

private:
    void rebuildListAndDetail();
    void refresh();
    // The store's records for the search and the filter, newest first.
    QList<LXHistoryRecord> listedRecords();
    void rebuildDetail(const std::optional<LXHistoryRecord> &record);
    void buildDetailEmptyState(double width);
    double buildTextComparison(const LXHistoryRecord &record, double width, double y);
    double buildTimingCard(const LXHistoryRecord &record, double width, double y);
    double buildFollowUpActions(double width, double y);
    double buildResultExplanation(const LXHistoryRecord &record, double width, double y);
    LXCCActionView *textAction(const QString &title, const QRectF &frame,
                               std::function<void(QObject *)> action);
    void applyStoreState();
    void layoutSearchRow();
    // After a rebuild outside the window's layout pass: the new views under `view` get their
    // baselines and the window is laid out.
    void layoutWindow(QWidget *view);
    // The widths the list's and the detail's contents are built for: what shows of each
    // column.
    double listWidth() const;
    double detailPaneWidth() const;
    QDateTime now() const;

    Environment environment_;
    LXCCHistoryLayoutViews &views_;
    LXCCHistoryPageState state_;
    std::unique_ptr<LXCCHistoryDataActions> actions_;

    QPointer<LXCCFlippedView> page_;
    QPointer<LXCCActionView> settingsButton_;
    QPointer<LXCCInputView> searchInput_;
    QPointer<QPushButton> searchClearButton_;
    QPointer<LXCCHistoryFilterSegmentedControl> filterControl_;
    QPointer<LXCCTextLabel> countLabel_;
    QPointer<LXCCFlippedView> bodyDocument_;
    QPointer<LXCCScrollView> listScrollView_;
    QPointer<LXCCFlippedView> listDocument_;
    LXCCHistoryListModel *listModel_ = nullptr;
    // The query the listed records were searched for; none while they are not the store's.
    std::optional<QString> listedQuery_;
    QPointer<LXCCHistoryListView> listView_;
    QPointer<LXCCScrollView> detailScrollView_;
    QPointer<LXCCFlippedView> detailDocument_;
};
