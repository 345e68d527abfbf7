// The Get Info panel: where a node is, its kind, own and total sizes, items, last change and notes, as
// the scan recorded them. It is opened for a node of one tree and shows "No item selected." once the
// session holds another tree.
#pragma once

#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include "SorvelApp/Explore/Logic/GetInfoFacts.h"
#include "SorvelApp/Explore/Logic/StoreIdentity.h"
#include "SorvelApp/Toolkit/View.h"

#include <QtGui/QIcon>

#include <functional>

class QAbstractButton;

namespace sorvel {

class Text;

class GetInfoView : public View {
    Q_OBJECT

public:
    static constexpr int panelWidth = 420;

    // Opened for the node of the session's current tree.
    GetInfoView(const ExploreServices& services, NodeID nodeID, std::function<void()> onClose,
                QWidget* parent = nullptr);

    // The icon of the file there, else the generic folder or document icon.
    static QIcon icon(const FileURL& url, bool isDirectory);

    NodeID nodeID() const { return nodeID_; }
    // What the panel shows now; nothing while it reads "No item selected.".
    const std::optional<GetInfoFacts>& facts() const { return facts_; }
    QAbstractButton* doneButton() const { return done_; }
    // The value shown in the row with that label (the first of several "Note" rows); null when none.
    Text* value(const QString& label) const;
    Text* noItemText() const { return noItem_; }

private:
    void rebuild();

    ExploreServices services_;
    StoreIdentity openedFor_;
    NodeID nodeID_;
    std::function<void()> onClose_;
    std::optional<GetInfoFacts> facts_;
    QWidget* content_ = nullptr;
    QAbstractButton* done_ = nullptr;
    Text* noItem_ = nullptr;
};

}  // namespace sorvel
