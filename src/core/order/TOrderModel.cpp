/*
 * Holds the open order as a Qt table model whose rows are TOrderItem records, keeps the pricing
 * register in step with every edit, and prices rows lazily by format group. Each row's RowMeta
 * names a group, which is the set of rows whose format names match ignoring ASCII case, and
 * records the group version its Prijs was computed at. setGroupUnit gives a group a new unit price
 * and a fresh version. bringUpToDate recomputes a row's Prijs only when its version is stale, on
 * the way out through data, Item or Items. Edits change the register first and then call
 * RepriceRows or setGroupUnit, and m_totalSize follows the sum of the rows' Grootte across each
 * edit.
 */
#include "TOrderModel.h"

#include "app/AnsiString.h"
#include "app/Errors.h"
#include "catalogue/UPenF.h"
#include "imaging/Thumbnails.h"

#include <QFileInfo>
#include <algorithm>

// Lowers only the ASCII letters A to Z and leaves every other character as it is, so "10X15" gives
// "10x15" while an accented capital stays unchanged; the result keys the groups and the register
// comparison in hasEntry.
QString AsciiFoldedFormat(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

namespace {

// Left for the name, right for the count and amount columns, centred for the rest; data and
// headerData both use it, so cells line up under their captions.
int columnAlignment(int column)
{
    switch (column) {
    case TOrderModel::ColNaam: return int(Qt::AlignLeft | Qt::AlignVCenter);
    case TOrderModel::ColAantal:
    case TOrderModel::ColPrijs: return int(Qt::AlignRight | Qt::AlignVCenter);
    default: return int(Qt::AlignCenter);
    }
}

// The amount of count prints at a unit price. A price so large that the product leaves the
// money range (only a damaged catalogue has one) counts as no price.
TCurrency amountOf(TCurrency unit, uint16_t count)
{
    // Only an EIntOverflow from the multiplication is caught here; any other exception leaves this
    // function.
    try {
        return unit.checkedMul(count);
    } catch (const EIntOverflow &) {
        return TCurrency::missing() * count;
    }
}

} // namespace

// The register is built from the catalogue; the rater is held by reference, so it must outlive the
// model, and no thumbnail store is used until SetThumbnails.
TOrderModel::TOrderModel(const TPenFFile &catalogue, IPrintRater &rater, QObject *parent)
    : QAbstractTableModel(parent), m_rater(rater), m_kassa(catalogue)
{
}

// Flat table: a valid parent has no children, so only the root reports the row count.
int TOrderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

int TOrderModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TOrderModel::data(const QModelIndex &index, int role) const
{
    // An index past the last row gives an empty value rather than reading past m_items.
    if (!index.isValid() || index.row() >= int(m_items.size()))
        return {};
    if (role == Qt::TextAlignmentRole)
        return columnAlignment(index.column());
    // The thumbnail is looked up without bringing the row's price up to date, and through a const
    // view of m_items so the mutable list is not detached; a store with no picture yet falls
    // through to ThumbnailPending.
    if (role == ThumbnailRole) {
        if (!m_thumbs || index.column() != ColNaam)
            return {};
        const TThumbnailStore::Look look = m_thumbs->Find(std::as_const(m_items)[index.row()].Bestand);
        switch (look.state) {
        case TThumbnailStore::State::Ready: return look.picture;
        case TThumbnailStore::State::Broken: return int(ThumbnailBroken);
        case TThumbnailStore::State::Pending: break;
        }
        return int(ThumbnailPending);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // Item brings the row's Prijs up to date first, so the amount column always shows the
    // register's current unit price times the count.
    const TOrderItem &it = Item(index.row());
    if (role == Qt::ToolTipRole)
        return index.column() == ColNaam ? QVariant(it.Bestand) : QVariant();
    switch (index.column()) {
    case ColNaam: return it.Naam;
    case ColAantal: return QString::number(it.Aantal);
    case ColFormaat: return it.Formaat;
    case ColGlans: return PaperName(it.isGlans());
    // Finish or quality codes at or past their counts show as empty cells instead of indexing past
    // the name tables.
    case ColAfwerking: return it.Afwerking < AfwerkingCount ? AfwerkingListText(it.Afwerking) : QString();
    case ColKwaliteit: return it.Kwaliteit < QualityCount ? QualityName(it.Kwaliteit) : QString();
    case ColPrijs: return money::formatAmount(it.Prijs);
    }
    return {};
}

QVariant TOrderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections within the column range have captions; row headers stay empty.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return OrderColumnCaptions().at(section);
    if (role == Qt::TextAlignmentRole)
        return columnAlignment(section);
    return {};
}

// Passes 0, the same value SetThumbnails gives for no store; without a store nothing was set on
// the rater, so nothing is undone.
TOrderModel::~TOrderModel()
{
    if (m_thumbs)
        m_rater.SetThumbnailSide(0);
}

// Setting the same store again does nothing. Otherwise the rater gets the store's pixel side (0
// without one), and every row's name cell is announced changed for ThumbnailRole only; an empty
// list emits nothing.
void TOrderModel::SetThumbnails(TThumbnailStore *store)
{
    if (m_thumbs == store)
        return;
    m_thumbs = store;
    m_rater.SetThumbnailSide(store ? store->PixelSide() : 0);
    if (!m_items.isEmpty())
        emit dataChanged(index(0, ColNaam), index(int(m_items.size()) - 1, ColNaam), {ThumbnailRole});
}

// Two-level lookup: m_groupByName maps each spelling seen exactly, and only a new spelling is
// folded and looked up in m_groupIndex. For example "10x15" and then "10X15" both end in one
// group, and afterwards each spelling is found by the first lookup alone.
int TOrderModel::groupOf(const QString &formaat)
{
    // Most rows carry a name exactly as seen before: look that up without folding it.
    const auto exact = m_groupByName.constFind(formaat);
    if (exact != m_groupByName.constEnd())
        return exact.value();
    const int g = groupOfFolded(formaat);
    m_groupByName.insert(formaat, g);
    return g;
}

// A folded key not seen before gets the next group number and a Group with a default unit and
// version 0; a row recorded at version 0 then counts as current until setGroupUnit gives the group
// a later version.
int TOrderModel::groupOfFolded(const QString &formaat)
{
    const QString key = AsciiFoldedFormat(formaat);
    const auto it = m_groupIndex.constFind(key);
    if (it != m_groupIndex.constEnd())
        return it.value();
    const int g = int(m_groups.size());
    m_groups.push_back(Group{});
    m_groupIndex.insert(key, g);
    return g;
}

void TOrderModel::bringUpToDate(int row) const
{
    RowMeta &meta = m_meta[size_t(row)];
    const Group &g = m_groups[size_t(meta.group)];
    if (meta.pricedVersion != g.version) {
        TOrderItem &item = m_items[row];
        item.Prijs = amountOf(g.unit, item.Aantal);
        meta.pricedVersion = g.version;
    }
}

// The shared counter makes every version set here at least 1 and different from every earlier one,
// across all groups.
void TOrderModel::setGroupUnit(int group, TCurrency unit)
{
    Group &g = m_groups[size_t(group)];
    g.unit = unit;
    g.version = ++m_versionCounter;
}

// The returned reference stays valid only until the list changes.
const TOrderItem &TOrderModel::Item(int row) const
{
    bringUpToDate(row);
    return m_items.at(row);
}

// Prices every row before returning, so the copy carries current amounts even for rows no view has
// read.
QList<TOrderItem> TOrderModel::Items() const
{
    for (int r = 0; r < int(m_items.size()); ++r)
        bringUpToDate(r);
    return m_items;
}

// An empty range (last below first) emits nothing, which lets callers pass row - 1 or Count() - 1
// for an empty list; the default columns cover the whole row.
void TOrderModel::rowsChanged(int first, int last, int firstColumn, int lastColumn)
{
    if (first <= last)
        emit dataChanged(index(first, firstColumn), index(last, lastColumn));
}

void TOrderModel::SetItems(QList<TOrderItem> items)
{
    beginResetModel();
    // Thumbnails are looked up again: a photo changed on disk meanwhile gets a new one.
    if (m_thumbs)
        m_thumbs->Clear();
    m_items = std::move(items);
    // Each row's meta takes its group's current version below, so its loaded Prijs counts as up to
    // date until the next setGroupUnit of that group.
    m_meta.assign(size_t(m_items.size()), RowMeta{});
    m_totalSize = 0;
    // Rows read from an order file share one text per format name: a few recent texts,
    // recognised by their data, find their group without folding and hashing the name.
    struct Recent {
        const QChar *data = nullptr;
        qsizetype size = -1;
        int group = -1;
    };
    // Eight slots filled round-robin: nextRecent wraps from 7 to 0 and the oldest entry is
    // overwritten.
    Recent recent[8];
    int nextRecent = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const TOrderItem &it = std::as_const(m_items)[i];
        int group = -1;
        for (const Recent &r : recent) {
            // A match needs the same character buffer and length, which holds when rows share one
            // implicitly shared QString; equal texts in separate buffers fall through to groupOf
            // and still reach the same group.
            if (r.data == it.Formaat.constData() && r.size == it.Formaat.size() && r.group >= 0) {
                group = r.group;
                break;
            }
        }
        if (group < 0) {
            group = groupOf(it.Formaat);
            recent[nextRecent] = {it.Formaat.constData(), it.Formaat.size(), group};
            nextRecent = (nextRecent + 1) % 8;
        }
        m_meta[size_t(i)] = RowMeta{group, it.Aantal, m_groups[size_t(group)].version};
        m_totalSize += it.Grootte;
    }
    endResetModel();
}

void TOrderModel::SetItem(int row, const TOrderItem &item)
{
    // The total moves by the size difference: a row going from 300 to 200 lowers it by 100. row
    // must be an existing row.
    TOrderItem &current = m_items[row];
    m_totalSize += item.Grootte - current.Grootte;
    current = item;
    // The new format may fall in another group; the meta takes that group's current version, so
    // the given Prijs stays until the group is next repriced.
    const int group = groupOf(item.Formaat);
    m_meta[size_t(row)] = RowMeta{group, item.Aantal, m_groups[size_t(group)].version};
    rowsChanged(row, row);
}

void TOrderModel::Clear()
{
    // Unlike SetItems this also drops every group and both name maps, so group numbers start again
    // at 0; the version counter keeps counting.
    beginResetModel();
    if (m_thumbs)
        m_thumbs->Clear();
    m_items.clear();
    m_meta.clear();
    m_groups.clear();
    m_groupIndex.clear();
    m_groupByName.clear();
    m_totalSize = 0;
    m_kassa.Clear();
    endResetModel();
}

bool TOrderModel::PathStorable(const QString &path)
{
    return ansi::fitsExactly(path, 255);
}

bool TOrderModel::SettingsFormat(const TInstellingen &settings, TFormatDims &dims) const
{
    // An empty format name is never looked up.
    return !settings.Formaat.isEmpty() && m_rater.FindFormat(settings.Formaat, dims);
}

TOrderModel::AddResult TOrderModel::AddPhoto(const QString &path, const TInstellingen &settings,
                                             const TOperationHooks &hooks)
{
    // A default TPhotoCheck stands for a path that was not checked; AddCheckedPhoto refuses that
    // path before reading any field of the check.
    TPhotoCheck check;
    if (PathStorable(path)) {
        TFormatDims dims;
        const bool known = SettingsFormat(settings, dims);
        check = m_rater.CheckPhoto(path, known ? &dims : nullptr);
    }
    return AddCheckedPhoto(path, settings, check, hooks);
}

TOrderModel::AddResult TOrderModel::AddCheckedPhoto(const QString &path, const TInstellingen &settings,
                                                    const TPhotoCheck &check, const TOperationHooks &hooks)
{
    // A path the order file cannot hold exactly would later point at another file.
    if (!PathStorable(path)) {
        hooks.message(QStringLiteral("\"") + path
                      + QStringLiteral("\"\rkan niet aan de order worden toegevoegd: het pad is langer dan 255 tekens "
                                       "of bevat tekens die in een orderbestand niet bewaard kunnen worden."));
        return AddResult::NotStorable;
    }
    if (!check.IsJpeg) {
        hooks.message(QStringLiteral("\"") + path + QStringLiteral("\"\ris geen geldige JPEG-afbeelding."));
        return AddResult::NotJpeg;
    }

    // The record is built in full before any state changes, so each refusal and drop below leaves
    // the order, the register and the total as they were.
    TOrderItem item;
    item.Bestand = path;
    item.Naam = ansi::cut(OrderItemNaam(path), 255);
    item.Afwerking = settings.Afwerking;
    item.Glans = settings.Glans ? 1 : 0;
    item.Aantal = settings.Aantal;
    item.ReservedFlag = 0;
    TFormatDims dims;
    // Only a catalogue format takes the check's quality, length and error text; an unknown one
    // leaves the format empty and the quality unknown.
    if (SettingsFormat(settings, dims)) {
        item.Formaat = ansi::cut(settings.Formaat, 255);
        item.Lengte = ItemLengte(dims);
        item.Kwaliteit = check.Rating.Kwaliteit;
        item.Lengte = check.Rating.Lengte;
        if (check.Rating.ErrorCode != 0)
            hooks.message(m_rater.ErrorText(check.Rating.ErrorCode));
    } else {
        item.Formaat.clear();
        item.Kwaliteit = QualityUnknown;
    }
    const QFileInfo info(path);
    // A file that is gone or unreadable by now is dropped without a message, before the register
    // is touched.
    if (!info.isFile() || !info.isReadable())
        return AddResult::Dropped;
    item.Grootte = info.size();

    TCurrency unit;
    try {
        // The register takes the prints first: if it refuses, nothing has been added anywhere. The
        // unit it returns becomes the price of one print of this format for the whole order.
        unit = m_kassa.AddPrints(item.Formaat, item.Aantal);
    } catch (const EIntOverflow &) {
        hooks.message(QStringLiteral("\"") + path
                      + QStringLiteral("\"\rkan niet worden toegevoegd: een order kan ten hoogste 65535 afdrukken "
                                       "van één formaat bevatten."));
        return AddResult::Dropped;
    }
    item.Prijs = amountOf(unit, item.Aantal);

    const int row = int(m_items.size());
    // The new unit goes to the whole group, so earlier rows of this format reprice on their next
    // read; the new row's meta takes that same version, so its Prijs computed above counts as
    // current.
    const int group = groupOf(item.Formaat);
    setGroupUnit(group, unit);
    if (m_thumbs && !check.Thumbnail.isNull())
        m_thumbs->Put(path, check.Thumbnail);
    m_totalSize += item.Grootte;
    beginInsertRows(QModelIndex(), row, row);
    // The meta goes in inside the insert bracket, so a view reading the new row after
    // endInsertRows finds it present.
    m_meta.push_back(RowMeta{group, item.Aantal, m_groups[size_t(group)].version});
    m_items.append(std::move(item));
    endInsertRows();
    // The new total may have moved every row of this format to another tier.
    rowsChanged(0, row - 1, ColPrijs, ColPrijs);
    return AddResult::Added;
}

void TOrderModel::DeleteRows(QList<int> rows)
{
    // Sorted and without duplicates, so each row's prints leave the register once; out-of-range
    // rows are skipped here and below.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        if (row < 0 || row >= int(m_items.size()))
            continue;
        const TOrderItem &it = std::as_const(m_items)[row];
        // The register is updated while every row number still points at its record, before any
        // removal.
        try {
            m_kassa.RemovePrints(it.Formaat, it.Aantal);
        } catch (const EKiekjesError &) {
            // The register did not hold these prints; nothing to take away.
        }
    }
    // Remove from the end so the row numbers still to remove stay valid; contiguous runs
    // go in one step.
    int i = int(rows.size()) - 1;
    while (i >= 0) {
        // Example: rows 2, 3 and 5 give two removals, first 5 alone and then 2 to 3, found by
        // walking back while each earlier number is one less.
        const int last = rows[i];
        int first = last;
        while (i > 0 && rows[i - 1] == first - 1) {
            --i;
            first = rows[i];
        }
        --i;
        if (last < 0 || last >= int(m_items.size()))
            continue;
        beginRemoveRows(QModelIndex(), first, last);
        // Sizes are taken off inside the bracket while the rows still exist.
        for (int r = first; r <= last; ++r)
            m_totalSize -= std::as_const(m_items)[r].Grootte;
        m_items.remove(first, last - first + 1);
        m_meta.erase(m_meta.begin() + first, m_meta.begin() + last + 1);
        endRemoveRows();
    }
    // Removed prints change the totals per format and so the unit prices of the rows that remain.
    RepriceRows();
}

bool TOrderModel::SetCount(const QList<int> &rows, uint16_t count, const TOperationHooks &hooks)
{
    bool ok = true;
    for (int row : rows) {
        // Each row's register change is tried on its own: a refused row keeps its count and meta,
        // later rows are still tried, and one message covers all refusals.
        TOrderItem &it = m_items[row];
        const uint16_t old = it.Aantal;
        if (old == count)
            continue;
        try {
            // Only the difference moves: going from 5 to 2 removes 3 prints, from 2 to 5 adds 3.
            if (count < old)
                m_kassa.RemovePrints(it.Formaat, old - count);
            else
                m_kassa.AddPrints(it.Formaat, count - old);
            it.Aantal = count;
            m_meta[size_t(row)].aantal = count;
        } catch (const EIntOverflow &) {
            ok = false;
        } catch (const ERangeError &) {
            ok = false;
        }
    }
    if (!ok)
        hooks.message(QStringLiteral("Het aantal kan niet worden gewijzigd: een order kan ten hoogste 65535 "
                                     "afdrukken van één formaat bevatten."));
    // Repricing runs even when some rows failed, since the rows that did change moved their
    // format's totals.
    RepriceRows();
    return ok;
}

bool TOrderModel::hasEntry(const QString &formaat) const
{
    // Linear over the register's entries, folding each name, so a format that differs only in
    // ASCII case still finds its entry.
    const QString key = AsciiFoldedFormat(formaat);
    const auto &entries = m_kassa.Aanslagen();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const TAanslag &a) { return AsciiFoldedFormat(a.Formaat) == key; });
}

void TOrderModel::SetFormat(const QList<int> &rows, const QString &formatName, bool quiet, const TOperationHooks &hooks)
{
    const QString text = QStringLiteral("Formaat wijzigen...");
    TFormatDims dims;
    // One look-up serves every row, since all get the same format.
    const bool known = m_rater.FindFormat(formatName, dims);
    const int n = int(rows.size());
    hooks.setProgress(0, text, ApplicationTitle());
    if (!quiet)
        hooks.pump();
    // k counts from 1 so the progress reaches 1000 on the last row: with 4 rows the steps are 250,
    // 500, 750 and 1000. An empty list skips the loop, so n is never a divisor at 0.
    for (int k = 1; k <= n; ++k) {
        const int row = rows[k - 1];
        TOrderItem &it = m_items[row];
        // The old name is kept because the register is moved from it after the row already holds
        // the new one.
        const QString old = it.Formaat;
        it.Formaat = ansi::cut(formatName, 255);
        if (known) {
            RateItem(it, dims, m_rater, hooks);
        } else {
            it.Lengte = 0.0;
            it.Kwaliteit = QualityUnknown;
        }
        // Rows whose old format the register does not hold (it left the catalogue) have no
        // prints to move: they are added to the new format instead.
        try {
            if (hasEntry(old))
                m_kassa.ChangeFormat(old, it.Formaat, it.Aantal);
            else
                m_kassa.AddPrints(it.Formaat, it.Aantal);
        } catch (const EKiekjesError &e) {
            // A register refusal is shown and the loop goes on; the row keeps its new format
            // either way.
            hooks.message(e.message());
        }
        // Version 0 forces a reprice on the next read after RepriceRows below, which gives every
        // group a version of at least 1.
        m_meta[size_t(row)] = RowMeta{groupOf(it.Formaat), it.Aantal, 0};
        hooks.setProgress(int(Round(double(k) / n * 1000.0)), text);
        if (!quiet)
            hooks.pump();
    }
    hooks.setProgress(1000, QStringLiteral("Formaten gewijzigd."));
    hooks.setProgress(0, QStringLiteral("Orderlijst bijgewerken..."));
    RepriceRows();
    // Repricing itself is one step here; the dialog still walks the list's rows.
    const int m = int(m_items.size());
    // Same 1-based scaling as above; an empty list skips it.
    for (int r = 1; r <= m; ++r) {
        hooks.setProgress(int(Round(double(r) / m * 1000.0)), QStringLiteral("Orderlijst bijgewerken..."));
        if (!quiet)
            hooks.pump();
    }
    hooks.setProgress(1000, QStringLiteral("Orderlijst bijgewerkt."));
    if (!quiet)
        hooks.pump();
    hooks.hideProgress();
}

bool TOrderModel::SetPaper(const QList<int> &rows, int index)
{
    // Only 0 and 1 are accepted; anything else changes nothing and returns false.
    if (index != 0 && index != 1)
        return false;
    bool changed = false;
    for (int row : rows) {
        TOrderItem &it = m_items[row];
        TFormatDims dims;
        const bool choice = m_rater.FindFormat(it.Formaat, dims) && dims.GlansMatKeuze;
        // Matte (0) only when asked for and the row's format offers the choice; every other case
        // sets glossy (1), so asking for matte on a format without the choice makes that row
        // glossy.
        const uint8_t glans = (index == 1 && choice) ? 0 : 1;
        // changed is worked out before the write; the cell is announced for each row even when its
        // value stayed.
        changed = changed || it.Glans != glans;
        it.Glans = glans;
        rowsChanged(row, row, ColGlans, ColGlans);
    }
    return changed;
}

bool TOrderModel::SetFinish(const QList<int> &rows, TAfwerking afwerking)
{
    // Codes at or past AfwerkingCount are refused before any row changes; a finish touches neither
    // the register nor the price.
    if (afwerking >= AfwerkingCount)
        return false;
    bool changed = false;
    for (int row : rows) {
        changed = changed || m_items[row].Afwerking != afwerking;
        m_items[row].Afwerking = afwerking;
        rowsChanged(row, row, ColAfwerking, ColAfwerking);
    }
    return changed;
}

void TOrderModel::RepriceRows()
{
    // Every group gets a new version, even one whose price did not move, so each row is recomputed
    // on its next read; for an empty list the announcement below emits nothing.
    for (auto it = m_groupIndex.constBegin(); it != m_groupIndex.constEnd(); ++it) {
        // The register looks formats up ignoring ASCII case, so the folded key finds the entry.
        setGroupUnit(it.value(), m_kassa.UnitPrice(it.key()));
    }
    rowsChanged(0, int(m_items.size()) - 1);
}

void TOrderModel::RecalculateOrder(const TOperationHooks &hooks)
{
    // Emptied first, so a register left out of step by SetItem or SetItems is replaced by one
    // built from the rows.
    m_kassa.Clear();
    hooks.pump();
    // The register's entries come in the order the formats first appear and hold each
    // format's total. Adding each format's sum once gives the same register as adding row by
    // row, with one catalogue look-up per format instead of one per row. A format whose sum
    // passes the register's limit is added row by row, so the rows that fit still count.
    std::vector<int64_t> sums(m_groups.size(), 0);
    // Example: rows "10x15" with 3, "13x18" with 2 and "10X15" with 4 give two groups in that
    // order, and the register gets 7 prints of "10x15" and then 2 of "13x18", each named as its
    // group's first row spells it.
    std::vector<int> firstRow(m_groups.size(), -1);
    std::vector<int> order;
    const RowMeta *meta = m_meta.data();
    const int n = int(m_items.size());
    // Summing reads only the compact meta; uint16 counts summed in int64 stay exact for any int
    // row count.
    for (int r = 0; r < n; ++r) {
        const int g = meta[r].group;
        if (firstRow[size_t(g)] < 0) {
            firstRow[size_t(g)] = r;
            order.push_back(g);
        }
        sums[size_t(g)] += meta[r].aantal;
    }
    for (int g : order) {
        const QString &name = std::as_const(m_items)[firstRow[size_t(g)]].Formaat;
        if (sums[size_t(g)] <= 65535) {
            m_kassa.AddPrints(name, int(sums[size_t(g)]));
            continue;
        }
        // Row by row from the group's first row on; a refusal skips only that row, so the rows
        // that fit, in row order, keep their prints.
        for (int r = firstRow[size_t(g)]; r < int(m_items.size()); ++r) {
            if (m_meta[size_t(r)].group != g)
                continue;
            try {
                m_kassa.AddPrints(std::as_const(m_items)[r].Formaat, std::as_const(m_items)[r].Aantal);
            } catch (const EKiekjesError &) {
                // Past 65535 prints of one format: this row's prints do not fit.
            }
        }
    }
    hooks.pump();
    RepriceRows();
}

QString TOrderModel::OrderValueText() const
{
    return m_kassa.OrderValueText();
}

qint64 TOrderModel::UploadSeconds(qint64 totalSize, uint16_t uploadSpeed)
{
    // Zero speed gives -1, which UploadTimeText shows as unknown. Example: 1048576 bytes at speed
    // 8 is 1024 / 1 = 1024 seconds.
    if (uploadSpeed == 0)
        return -1;
    return Round((double(totalSize) / 1024.0) / (double(uploadSpeed) / 8.0));
}

QString TOrderModel::UploadTimeText(uint16_t uploadSpeed) const
{
    // Hours are not capped: 3700 seconds shows 01:01:40, and 100 hours shows three digits, since
    // the width 2 is a minimum.
    qint64 seconds = UploadSeconds(m_totalSize, uploadSpeed);
    if (seconds < 0)
        return QStringLiteral("Uploadtijd: onbekend");
    const qint64 hours = seconds / 3600;
    seconds -= hours * 3600;
    const qint64 minutes = seconds / 60;
    seconds -= minutes * 60;
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("Uploadtijd: ") + two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
}
