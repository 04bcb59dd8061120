/*
 * Shows the metrics file as a filtered, sortable table. reloadRecords reads the file, keeps only
 * object rows in allRecords_, rebuilds both model menus and calls applyFiltersAndSort, the single
 * pass that picks rows matching both menus, orders them into records_, rewrites the summary line
 * and refills every cell through cellText. Menu choices and header clicks re-run that pass,
 * copying exports records_, and clearing saves an empty list and reloads.
 */
#include "classic/LXMetricsWindowController.h"

#include "classic/LXClassicGeometry.h"
#include "classic/LXClassicLook.h"
#include "pipeline/LXMetricsCSV.h"
#include "pipeline/LXMetricsFile.h"
#include "platform/UiFont.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// First entry of each filter menu; applyFiltersAndSort recognises no filter by comparing the
// current text with these.
const QString allTranscribeModels = QStringLiteral("全部转写模型");
const QString allPolishModels = QStringLiteral("全部润色模型");

struct Column {
    const char *identifier;
    const char *title;
    int width;
};

// The order defines the table's columns: identifiers key cellText and sorting, titles head the
// columns, and the widths total 1286 points against an 880-point table.
constexpr Column columns[] = {
    {"time", "时间", 132},
    {"transcribeProvider", "转写渠道", 78},
    {"transcribeModel", "转写模型", 150},
    {"chatProvider", "润色渠道", 78},
    {"polishModel", "润色模型", 150},
    {"recordingSeconds", "录音", 58},
    {"transcribeSeconds", "转写", 58},
    {"polishSeconds", "润色", 58},
    {"totalSeconds", "总耗时", 66},
    {"rawLength", "原文", 56},
    {"finalLength", "成文", 56},
    {"pasteSuccess", "粘贴", 56},
    {"status", "状态", 70},
    {"error", "错误", 220},
};

// Bool counts as a number here, so a true value sorts as 1; the average in applyFiltersAndSort
// excludes Bool separately.
bool isNumber(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// A value as a double the way a number or a text answers one: a text gives its leading
// number (0 when it has none); anything else gives 0.
double doubleValue(const QVariant &value) {
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        const QByteArray text = value.toString().trimmed().toUtf8();
        // strtod reads the leading number and ignores the rest: "12.5s" gives 12.5, "abc" gives 0.
        return std::strtod(text.constData(), nullptr);
    }
    return 0;
}

int sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Texts compared with their digit runs taken as numbers ("9:30" before "10:00") and the
// rest in the user's locale.
int naturalCompare(const QString &left, const QString &right) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        const qsizetype leftStart = i;
        const qsizetype rightStart = j;
        // Digit runs compare by value: leading zeros are dropped, a longer run is larger, and
        // equal lengths compare digit by digit; "9" against "10" gives -1 from the lengths 1 and
        // 2.
        if (left.at(i).isDigit() && right.at(j).isDigit()) {
            while (i < left.size() && left.at(i).isDigit())
                ++i;
            while (j < right.size() && right.at(j).isDigit())
                ++j;
            QStringView a = QStringView(left).mid(leftStart, i - leftStart);
            QStringView b = QStringView(right).mid(rightStart, j - rightStart);
            // At least one digit stays, so "000" becomes "0"; runs such as "07" and "7" compare
            // equal and scanning continues.
            while (a.size() > 1 && a.front() == u'0')
                a = a.mid(1);
            while (b.size() > 1 && b.front() == u'0')
                b = b.mid(1);
            if (a.size() != b.size())
                return a.size() < b.size() ? -1 : 1;
            if (const int order = a.compare(b))
                return sign(order);
            continue;
        }
        // When only one side is at a digit, its non-digit run is empty, and an empty text orders
        // before the other side's run under localeAwareCompare, so a digit comes before a letter.
        while (i < left.size() && !left.at(i).isDigit())
            ++i;
        while (j < right.size() && !right.at(j).isDigit())
            ++j;
        if (const int order = QString::localeAwareCompare(left.mid(leftStart, i - leftStart),
                                                          right.mid(rightStart, j - rightStart)))
            return sign(order);
    }
    // Once either text ends, the one with fewer characters left comes first; both done gives 0, so
    // texts differing only in leading zeros compare equal.
    const qsizetype leftRest = left.size() - i;
    const qsizetype rightRest = right.size() - j;
    return leftRest == rightRest ? 0 : (leftRest < rightRest ? -1 : 1);
}

// Rows are JSON objects; anything else in the file is left out of every view.
QVariantList rowsOnly(const QVariantList &elements) {
    QVariantList rows;
    for (const QVariant &element : elements) {
        if (element.typeId() == QMetaType::QVariantMap)
            rows.append(element);
    }
    return rows;
}

QLabel *makeLabel(const QString &text, double size, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Provider and model names come from settings and services: shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(platform::uiFont(size, QFont::Medium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, LXClassicSecondaryLabelColor());
    label->setPalette(palette);
    return label;
}

} // namespace

LXMetricsWindowController::LXMetricsWindowController() {
    // buildUI must run first: reloadRecords fills the combo boxes, the summary label and the table
    // it creates.
    buildUI();
    reloadRecords();
}

LXMetricsWindowController::~LXMetricsWindowController() = default;

QStringList LXMetricsWindowController::sortableColumnIdentifiers() {
    return {QStringLiteral("time"), QStringLiteral("recordingSeconds"), QStringLiteral("transcribeSeconds"),
            QStringLiteral("polishSeconds"), QStringLiteral("totalSeconds")};
}

QStringList LXMetricsWindowController::columnIdentifiers() {
    QStringList identifiers;
    for (const Column &column : columns)
        identifiers.append(QString::fromUtf8(column.identifier));
    return identifiers;
}

void LXMetricsWindowController::buildUI() {
    // The unique_ptr owns the top-level window; every widget below is parented to it and is
    // destroyed with it.
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QStringLiteral("Brindlecove 测速记录"));
    window_->resize(920, 520);
    window_->setAutoFillBackground(true);
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, LXClassicColor(0.925, 0.925, 0.925));
    window_->setPalette(palette);
    QWidget *content = window_.get();

    summaryLabel_ = makeLabel(QString(), 13, content);
    LXClassicPlace(summaryLabel_, {24, 474, 872, 24});
    LXClassicPlace(makeLabel(QStringLiteral("转写模型"), 12, content), {24, 438, 62, 24});
    transcribeModelFilter_ = new QComboBox(content);
    LXClassicPlace(transcribeModelFilter_, {88, 434, 238, 28});
    LXClassicPlace(makeLabel(QStringLiteral("润色模型"), 12, content), {348, 438, 62, 24});
    polishModelFilter_ = new QComboBox(content);
    LXClassicPlace(polishModelFilter_, {412, 434, 238, 28});
    for (QComboBox *filter : {transcribeModelFilter_, polishModelFilter_}) {
        filter->setFont(platform::uiFont(13));
        // activated fires only on a user choice, so the clear, addItems and setCurrentIndex in
        // refreshFilterMenus do not re-run filtering.
        connect(filter, &QComboBox::activated, this, [this] { applyFiltersAndSort(); });
    }

    tableView_ = new QTableWidget(0, int(std::size(columns)), content);
    LXClassicPlace(tableView_, {20, 72, 880, 350});
    tableView_->setAlternatingRowColors(true);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->verticalHeader()->hide();
    tableView_->verticalHeader()->setDefaultSectionSize(28);
    // Clickable headers report to columnClicked; the table's own sorting is not enabled, so row
    // order comes only from applyFiltersAndSort.
    tableView_->horizontalHeader()->setSectionsClickable(true);
    tableView_->horizontalHeader()->setFont(platform::uiFont(12));
    tableView_->setFont(platform::uiFont(12));
    tableView_->setTextElideMode(Qt::ElideRight);
    tableView_->setWordWrap(false);
    for (int i = 0; i < int(std::size(columns)); ++i) {
        tableView_->setHorizontalHeaderItem(i, new QTableWidgetItem(QString::fromUtf8(columns[i].title)));
        tableView_->setColumnWidth(i, columns[i].width);
    }
    connect(tableView_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { columnClicked(QString::fromUtf8(columns[section].identifier)); });

    const struct {
        const char *title;
        QRectF frame;
        void (LXMetricsWindowController::*action)();
    } buttons[] = {{"复制全部 CSV", {610, 24, 120, 32}, &LXMetricsWindowController::copyCSV},
                   {"清空记录", {742, 24, 86, 32}, &LXMetricsWindowController::clearRecords},
                   {"关闭", {840, 24, 60, 32}, &LXMetricsWindowController::closeWindow}};
    for (const auto &spec : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(spec.title), content);
        button->setFont(platform::uiFont(13));
        LXClassicPlace(button, spec.frame);
        // The member pointer is captured by value, so each button calls its own action on this.
        connect(button, &QPushButton::clicked, this, [this, action = spec.action] { (this->*action)(); });
    }
}

void LXMetricsWindowController::reloadRecords() {
    allRecords_ = rowsOnly(LXLoadMetricsRecords());
    refreshFilterMenus();
    applyFiltersAndSort();
}

void LXMetricsWindowController::refreshFilterMenus() {
    const struct {
        QComboBox *filter;
        const QString &all;
        const char *key;
    } menus[] = {{transcribeModelFilter_, allTranscribeModels, "transcribeModel"},
                 {polishModelFilter_, allPolishModels, "polishModel"}};
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (const auto &menu : menus) {
        // With no current entry, as on the first load, the remembered choice is the all entry;
        // otherwise the current text is kept across the rebuild.
        const QString remembered = menu.filter->currentIndex() < 0 ? menu.all : menu.filter->currentText();
        QSet<QString> seen;
        QStringList models;
        for (const QVariant &row : std::as_const(allRecords_)) {
            const QString model = LXMetricsValue(row.toMap(), QString::fromUtf8(menu.key));
            // Empty model names are skipped and duplicates kept once before sorting; rows without
            // a model appear only under the all entry.
            if (!model.isEmpty() && !seen.contains(model)) {
                seen.insert(model);
                models.append(model);
            }
        }
        std::sort(models.begin(), models.end(),
                  [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
        menu.filter->clear();
        menu.filter->addItem(menu.all);
        menu.filter->addItems(models);
        const int index = menu.filter->findText(remembered, Qt::MatchExactly);
        // If the remembered model has vanished, as after clearing records, findText returns -1 and
        // the menu falls back to the all entry at index 0.
        menu.filter->setCurrentIndex(index < 0 ? 0 : index);
    }
}

int LXMetricsWindowController::compareRecords(const QVariantMap &left, const QVariantMap &right,
                                              const QString &key) {
    // time sorts naturally as text; other keys sort by doubleValue, where a missing key or
    // non-numeric text counts as 0.
    if (key == QLatin1String("time"))
        return naturalCompare(LXMetricsValue(left, key), LXMetricsValue(right, key));
    const double a = doubleValue(left.value(key));
    const double b = doubleValue(right.value(key));
    return a < b ? -1 : (a > b ? 1 : 0);
}

void LXMetricsWindowController::applyFiltersAndSort() {
    const QString transcribeModel = transcribeModelFilter_->currentText();
    const QString polishModel = polishModelFilter_->currentText();
    QVariantList passing;
    for (const QVariant &row : std::as_const(allRecords_)) {
        const QVariantMap record = row.toMap();
        if ((transcribeModel == allTranscribeModels ||
             LXMetricsValue(record, QStringLiteral("transcribeModel")) == transcribeModel) &&
            (polishModel == allPolishModels ||
             LXMetricsValue(record, QStringLiteral("polishModel")) == polishModel))
            passing.append(row);
    }
    if (sortKey_.isEmpty()) {
        // With no sort key the file's order is reversed, so the last stored row comes first.
        std::reverse(passing.begin(), passing.end());
    } else {
        // Rows here are still in file order and stable_sort keeps ties that way in either
        // direction, since descending uses order > 0 instead of swapping the arguments.
        std::stable_sort(passing.begin(), passing.end(), [this](const QVariant &a, const QVariant &b) {
            const int order = compareRecords(a.toMap(), b.toMap(), sortKey_);
            return sortAscending_ ? order < 0 : order > 0;
        });
    }
    records_ = passing;

    double total = 0;
    int timed = 0;
    int failures = 0;
    for (const QVariant &row : std::as_const(records_)) {
        const QVariantMap record = row.toMap();
        const QVariant seconds = record.value(QStringLiteral("totalSeconds"));
        // Only numeric, non-Bool totals above 0 enter the average, while the count covers every
        // passing row: totals 2, 0, "x" and 4 give 3.00 over 2 of 4 rows.
        if (isNumber(seconds) && seconds.typeId() != QMetaType::Bool && seconds.toDouble() > 0) {
            total += seconds.toDouble();
            ++timed;
        }
        // Failures are rows whose status text equals the failed label exactly.
        if (LXMetricsValue(record, QStringLiteral("status")) == QStringLiteral("失败"))
            ++failures;
    }
    const QString average =
        timed > 0 ? QString::asprintf("平均总耗时 %.2fs", total / timed) : QStringLiteral("平均总耗时 -");
    summaryLabel_->setText(
        QStringLiteral("最近 %1 次    %2    失败 %3 次").arg(records_.size()).arg(average).arg(failures));

    const QStringList identifiers = columnIdentifiers();
    // setRowCount sizes the table to the passing rows, then every cell gets a new item, replacing
    // the old one.
    tableView_->setRowCount(int(records_.size()));
    for (int row = 0; row < int(records_.size()); ++row) {
        const QVariantMap record = records_.at(row).toMap();
        for (int column = 0; column < int(identifiers.size()); ++column)
            tableView_->setItem(row, column, new QTableWidgetItem(cellText(record, identifiers.at(column))));
    }
    // indexOf gives -1 when no sort key is set, which hides the indicator.
    const int sortColumn = int(identifiers.indexOf(sortKey_));
    tableView_->horizontalHeader()->setSortIndicatorShown(sortColumn >= 0);
    if (sortColumn >= 0)
        tableView_->horizontalHeader()->setSortIndicator(sortColumn, sortAscending_ ? Qt::AscendingOrder
                                                                                    : Qt::DescendingOrder);
}

QString LXMetricsWindowController::cellText(const QVariantMap &record, const QString &identifier) {
    const QVariant value = record.value(identifier);
    // For any identifier ending in Seconds, a number shows with two decimals, 1.234 as "1.23s";
    // text, null or a missing key shows empty.
    if (identifier.endsWith(QLatin1String("Seconds")))
        return isNumber(value) ? QString::asprintf("%.2fs", value.toDouble()) : QStringLiteral("");
    if (identifier == QLatin1String("pasteSuccess")) {
        // A JSON null shows a dash; a missing key gives an invalid variant, whose toBool is false,
        // so it shows the negative text.
        if (value.isValid() && value.isNull())
            return QStringLiteral("-");
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    }
    return LXMetricsValue(record, identifier);
}

void LXMetricsWindowController::columnClicked(const QString &identifier) {
    if (!sortableColumnIdentifiers().contains(identifier))
        return;
    // Clicking the current column flips direction; a new column starts ascending.
    if (identifier == sortKey_) {
        sortAscending_ = !sortAscending_;
    } else {
        sortKey_ = identifier;
        sortAscending_ = true;
    }
    applyFiltersAndSort();
}

void LXMetricsWindowController::copyCSV() {
    // Copies records_, so the CSV follows the current filters and order rather than every stored
    // row.
    QApplication::clipboard()->setText(LXMetricsCSVForRecords(records_));
}

void LXMetricsWindowController::clearRecords() {
    // Saving an empty list then reloading empties the table and resets both menus to their all
    // entries.
    LXSaveMetricsRecords({});
    reloadRecords();
}

void LXMetricsWindowController::closeWindow() {
    window_->close();
}
