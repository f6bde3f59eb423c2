#pragma once
// Thumbnails in the order list: the "Naam" cell drawn with a small upright picture of the
// photo at its left, rows tall enough for it, and the switch that puts them in or takes them
// out again (the setting "Miniaturen tonen"). Without thumbnails the list is the plain one.

#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <memory>

class QTreeView;
class TOrderModel;
class TThumbnailCache;
class TThumbnailStore;

// Draws the model's ThumbnailRole in a square of `side` logical pixels at the left of the
// cell, centred; a light frame while the picture is being made; a broken-picture sign for a
// photo that cannot be read. The text follows right of the square.
class TThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TThumbnailDelegate(int side, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static constexpr int Margin = 2;  // above, below and left of the square
    static constexpr int Gap = 6;     // between the square and the text

    // The signs, drawn in a square of `side` pixels (also used by tests and screenshots).
    static void PaintPlaceholder(QPainter &p, const QRect &square);
    static void PaintBroken(QPainter &p, const QRect &square);

private:
    int m_side;
};

class TOrderListThumbnails : public QObject {
    Q_OBJECT
public:
    // cache: the disk cache to use (default: the user's cache folder). The model must outlive
    // this object.
    TOrderListThumbnails(QTreeView *view, TOrderModel *model, std::shared_ptr<TThumbnailCache> cache = nullptr,
                         QObject *parent = nullptr);
    ~TOrderListThumbnails() override;

    // Puts thumbnails into the list or takes them out (the list as without them).
    void SetShown(bool shown);
    bool IsShown() const { return m_shown; }
    TThumbnailStore *Store() const { return m_store.get(); }

private:
    QPointer<QTreeView> m_view;
    TOrderModel *m_model;
    std::shared_ptr<TThumbnailCache> m_cache;
    std::unique_ptr<TThumbnailStore> m_store;
    TThumbnailDelegate *m_delegate = nullptr;
    bool m_shown = false;
    int m_widenedFrom = -1;  // the Naam column's width before it made room for pictures
    int m_widenedTo = -1;
};
