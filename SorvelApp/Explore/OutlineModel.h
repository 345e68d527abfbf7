// The Explore outline's rows for Qt: a tree model over the outline data source, five columns, rows
// listed only for the folders the view opens.
#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtGui/QIcon>

#include <functional>
#include <memory>

#include "SorvelApp/Explore/Logic/OutlineDataSource.h"
#include "file_kinds/ColorRGB8.h"

namespace sorvel {

class OutlineModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { name = 0, size, percent, items, kind, columnCount_ };
    enum Role {
        NodeIDRole = Qt::UserRole + 1,
        // The share of the folder shown, 0 ... 1 (a double).
        FractionRole,
        // The bar's colour.
        BarColorRole,
    };

    struct Inputs {
        SizeMode sizeMode = SizeMode::physical;
        std::function<std::string(std::int32_t)> kindLabel;
        std::vector<ColorRGB8> kindColors;
    };

    explicit OutlineModel(QObject* parent = nullptr);

    OutlineDataSource& source() { return source_; }
    void setInputs(Inputs inputs);
    // Call around changes of the data source that change its rows.
    void reset(const std::function<void()>& change);

    QModelIndex indexOf(NodeID id);
    NodeID nodeID(const QModelIndex& index) const;

    // The share bar's texts: "12.5%" and "12.5% of the folder shown".
    static QString percentText(double fraction);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString displayName(NodeID id) const;
    QIcon icon(NodeID id) const;
    double fraction(NodeID id) const;

    // The data source builds lists lazily; the const model API asks it through this.
    OutlineDataSource& mutableSource() const { return const_cast<OutlineDataSource&>(source_); }

    OutlineDataSource source_;
    Inputs inputs_;
};

}  // namespace sorvel
