// The model of a tree unit's rows: items only ever appended, never moved or removed, while the
// window lives. Each row is a node in storage that never moves (so an iterator is just the node's
// number and stays valid), its children a vector of node numbers (so a row's path and its next
// sibling take constant time), its text in a block of texts, and its node found by item number.

#include <memory>
#include <vector>

#include "platform/internal/toolkit_item_storage.h"
#include "platform/internal/toolkit_tree_model_gtk.h"

namespace toolkit_gtk {
namespace {

// Node 0 is the invisible root whose children are the top-level rows.
using NodeNumber = std::uint32_t;

struct Node {
    TreeItem item = 0;
    NodeNumber parent = 0;
    std::uint32_t index = 0;  // among the parent's children
    const char* text = "";
    std::vector<NodeNumber> children;
};

// Nodes in chunks that stay where they are as more are added.
class Nodes {
public:
    // The constructor adds node 0, the root, so Count starts at 1 and every row added later gets a
    // number of at least 1; NodeOf and SetIter rely on 0 never naming a row.
    Nodes() { Add({}); }

    // There is no bounds check, so the number must be below Count. Node 1500 is in chunk 1 (1500 /
    // 1024) at slot 476 (1500 % 1024).
    Node& operator[](NodeNumber number) { return m_chunks[number / ChunkSize][number % ChunkSize]; }
    NodeNumber Count() const { return m_count; }

    // A chunk is allocated only when the count reaches a multiple of ChunkSize. Node 1024 opens
    // chunk 1, and the earlier chunks are never reallocated.
    NodeNumber Add(Node node) {
        if (m_count % ChunkSize == 0) {
            m_chunks.push_back(std::make_unique<Node[]>(ChunkSize));
        }
        const NodeNumber number = m_count++;
        (*this)[number] = std::move(node);
        return number;
    }

private:
    static constexpr NodeNumber ChunkSize = 1024;
    std::vector<std::unique_ptr<Node[]>> m_chunks;
    NodeNumber m_count = 0;
};

// A node's number is its place in nodes. Items 0 is the node number stored for each item, and
// texts hold the row texts the nodes point at.
struct Rows {
    Nodes nodes;
    TextBlocks texts;
    ItemPages<NodeNumber> items;  // 0: no row
    // Tells this model's iterators apart from any other's.
    gint stamp = g_random_int();
};

}  // namespace
}  // namespace toolkit_gtk

// The GObject around the rows: a C struct whose C++ member is made in init and ended in finalize.
struct ChenglanItemTreeModel {
    // The GObject header must come first, so that RowsOf and FinalizeItemTreeModel can cast a
    // GObject or GtkTreeModel pointer straight to this struct.
    GObject parent;
    // GObject only allocates this memory, so rows is built by construct_at in init and ended by
    // destroy_at in finalize.
    toolkit_gtk::Rows rows;
};

struct ChenglanItemTreeModelClass {
    GObjectClass parentClass;
};

namespace {

// It is declared ahead because G_IMPLEMENT_INTERFACE below names it before its definition.
void InitTreeModelInterface(GtkTreeModelIface* iface);

}  // namespace

G_DEFINE_TYPE_WITH_CODE(ChenglanItemTreeModel, chenglan_item_tree_model, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, InitTreeModelInterface))

static void chenglan_item_tree_model_init(ChenglanItemTreeModel* self) {
    // This runs the Rows constructor in place, which adds the root node and draws the stamp;
    // without it the vectors would be raw memory.
    std::construct_at(&self->rows);
}

static void FinalizeItemTreeModel(GObject* object) {
    // Rows are destroyed before the parent's finalize, which frees the instance memory they live
    // in.
    std::destroy_at(&reinterpret_cast<ChenglanItemTreeModel*>(object)->rows);
    G_OBJECT_CLASS(chenglan_item_tree_model_parent_class)->finalize(object);
}

static void chenglan_item_tree_model_class_init(ChenglanItemTreeModelClass* modelClass) {
    G_OBJECT_CLASS(modelClass)->finalize = FinalizeItemTreeModel;
}

namespace {

using toolkit_gtk::Node;
using toolkit_gtk::NodeNumber;
using toolkit_gtk::Rows;

// There is no type check, so only pointers to this model may be passed; the public functions check
// with IsItemTreeModel first.
Rows& RowsOf(GtkTreeModel* model) {
    return reinterpret_cast<ChenglanItemTreeModel*>(model)->rows;
}

// The node an iterator of this model names; 0 (the root) for one that names none.
NodeNumber NodeOf(Rows& rows, const GtkTreeIter* iter) {
    // A null iterator and one stamped by another model both come back as the root, so callers get
    // the root's empty text and item 0 from them.
    if (iter == nullptr || iter->stamp != rows.stamp) {
        return 0;
    }
    return GPOINTER_TO_UINT(iter->user_data);
}

// Node 0 gets stamp 0, which makes the iterator invalid; the result tells whether a row was named.
// Only user_data carries anything.
gboolean SetIter(Rows& rows, GtkTreeIter* iter, NodeNumber node) {
    iter->stamp = node != 0 ? rows.stamp : 0;
    iter->user_data = GUINT_TO_POINTER(node);
    iter->user_data2 = nullptr;
    iter->user_data3 = nullptr;
    return node != 0;
}

// Walks up through the parents, prepending each node's index. A row at index 2 under the first
// top-level row gives path 0:2, and the root gives an empty path.
GtkTreePath* PathOf(Rows& rows, NodeNumber node) {
    GtkTreePath* path = gtk_tree_path_new();
    for (; node != 0; node = rows.nodes[node].parent) {
        gtk_tree_path_prepend_index(path, static_cast<gint>(rows.nodes[node].index));
    }
    return path;
}

GtkTreeModelFlags GetFlags(GtkTreeModel*) {
    // Iterators persist because nodes never move or go away, so a stored iterator stays valid
    // after more rows are appended.
    return GTK_TREE_MODEL_ITERS_PERSIST;
}

gint GetNColumns(GtkTreeModel*) {
    return toolkit_gtk::TreeColumnCount;
}

GType GetColumnType(GtkTreeModel*, gint column) {
    // Every column other than the text column holds a row's item number.
    return column == toolkit_gtk::TreeColumnText ? G_TYPE_STRING : G_TYPE_UINT;
}

// Descends from the root, one child index per level. Path 1:0 is the root's child 1, then that
// row's child 0. An index out of range at any level, or an empty path (the root), gives false.
gboolean GetIter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) {
    Rows& rows = RowsOf(model);
    gint depth = 0;
    const gint* indices = gtk_tree_path_get_indices_with_depth(path, &depth);
    NodeNumber node = 0;
    for (gint level = 0; level < depth; ++level) {
        const std::vector<NodeNumber>& children = rows.nodes[node].children;
        if (indices[level] < 0 || static_cast<std::size_t>(indices[level]) >= children.size()) {
            return SetIter(rows, iter, 0);
        }
        node = children[static_cast<std::size_t>(indices[level])];
    }
    return SetIter(rows, iter, node);
}

GtkTreePath* GetPath(GtkTreeModel* model, GtkTreeIter* iter) {
    Rows& rows = RowsOf(model);
    return PathOf(rows, NodeOf(rows, iter));
}

void GetValue(GtkTreeModel* model, GtkTreeIter* iter, gint column, GValue* value) {
    Rows& rows = RowsOf(model);
    // An iterator that names no row reads the root, whose text is empty and whose item is 0.
    const Node& node = rows.nodes[NodeOf(rows, iter)];
    if (column == toolkit_gtk::TreeColumnText) {
        g_value_init(value, G_TYPE_STRING);
        // The static string is not copied, so the value points straight at the row's stored text.
        g_value_set_static_string(value, node.text);
    } else {
        g_value_init(value, G_TYPE_UINT);
        g_value_set_uint(value, node.item);
    }
}

// The child of the parent at the index; 0 when there is none.
NodeNumber ChildAt(Rows& rows, NodeNumber parent, gint index) {
    // A negative index or one past the last child gives 0 (no row).
    const std::vector<NodeNumber>& children = rows.nodes[parent].children;
    return index >= 0 && static_cast<std::size_t>(index) < children.size() ? children[static_cast<std::size_t>(index)]
                                                                          : 0;
}

gboolean IterNext(GtkTreeModel* model, GtkTreeIter* iter) {
    Rows& rows = RowsOf(model);
    const Node& node = rows.nodes[NodeOf(rows, iter)];
    // The next sibling is the one at index + 1 in the parent's list; a top-level row uses the
    // root's list. After the last sibling the iterator is invalidated and the result is false.
    return SetIter(rows, iter, ChildAt(rows, node.parent, static_cast<gint>(node.index) + 1));
}

gboolean IterPrevious(GtkTreeModel* model, GtkTreeIter* iter) {
    Rows& rows = RowsOf(model);
    const Node& node = rows.nodes[NodeOf(rows, iter)];
    // At index 0 this asks for index -1, which ChildAt turns into 0, so the first child has no
    // previous row.
    return SetIter(rows, iter, ChildAt(rows, node.parent, static_cast<gint>(node.index) - 1));
}

gboolean IterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
    Rows& rows = RowsOf(model);
    // A null parent means the top level, but a non-null parent that names no row has no children.
    // NodeOf returns 0 for both cases, so they are told apart here.
    if (parent != nullptr && NodeOf(rows, parent) == 0) {
        return SetIter(rows, iter, 0);
    }
    return SetIter(rows, iter, ChildAt(rows, NodeOf(rows, parent), n));
}

gboolean IterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent) {
    return IterNthChild(model, iter, parent, 0);
}

gint IterNChildren(GtkTreeModel* model, GtkTreeIter* iter) {
    Rows& rows = RowsOf(model);
    // A null iterator counts the top-level rows; an invalid one counts nothing.
    if (iter != nullptr && NodeOf(rows, iter) == 0) {
        return 0;
    }
    return static_cast<gint>(rows.nodes[NodeOf(rows, iter)].children.size());
}

gboolean IterHasChild(GtkTreeModel* model, GtkTreeIter* iter) {
    // A null iterator is the root, and the root has no row of its own to open, so the answer for
    // it is false.
    return iter != nullptr && IterNChildren(model, iter) > 0;
}

gboolean IterParent(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* child) {
    Rows& rows = RowsOf(model);
    const NodeNumber node = NodeOf(rows, child);
    // A top-level row's parent is the root, 0, so it reports no parent.
    return SetIter(rows, iter, node != 0 ? rows.nodes[node].parent : 0);
}

void InitTreeModelInterface(GtkTreeModelIface* iface) {
    iface->get_flags = GetFlags;
    iface->get_n_columns = GetNColumns;
    iface->get_column_type = GetColumnType;
    iface->get_iter = GetIter;
    iface->get_path = GetPath;
    iface->get_value = GetValue;
    iface->iter_next = IterNext;
    iface->iter_previous = IterPrevious;
    iface->iter_children = IterChildren;
    iface->iter_has_child = IterHasChild;
    iface->iter_n_children = IterNChildren;
    iface->iter_nth_child = IterNthChild;
    iface->iter_parent = IterParent;
}

NodeNumber NodeOfItem(const Rows& rows, TreeItem item) {
    // An item with no row is 0, the same as the "no row" entry that items keeps.
    const NodeNumber* node = rows.items.Find(item);
    return node != nullptr ? *node : 0;
}

bool IsItemTreeModel(GtkTreeModel* model) {
    // The public functions take any GtkTreeModel, so the type is checked before RowsOf's unchecked
    // cast.
    return model != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(model, chenglan_item_tree_model_get_type());
}

}  // namespace

namespace toolkit_gtk {

GtkTreeModel* NewItemTreeModel() {
    // The caller gets the new object's only reference.
    return GTK_TREE_MODEL(g_object_new(chenglan_item_tree_model_get_type(), nullptr));
}

// Parent 0 appends at the top level. The result is false for item 0, for a parent item that has no
// row, and for an item that already has a row, so duplicates are never added.
bool AppendItemRow(GtkTreeModel* model, TreeItem parent, TreeItem item, const char* text, RowNotice notice) {
    if (!IsItemTreeModel(model) || item == 0) {
        return false;
    }
    Rows& rows = RowsOf(model);
    const NodeNumber parentNode = parent != 0 ? NodeOfItem(rows, parent) : 0;
    if ((parent != 0 && parentNode == 0) || NodeOfItem(rows, item) != 0) {
        return false;
    }
    std::vector<NodeNumber>& siblings = rows.nodes[parentNode].children;
    const NodeNumber node =
        rows.nodes.Add({item, parentNode, static_cast<std::uint32_t>(siblings.size()), rows.texts.Add(text), {}});
    rows.nodes[parentNode].children.push_back(node);
    // The item is recorded so later appends of the same item are refused, and FindItemRow and
    // child appends can find it.
    rows.items.At(item) = node;

    // Top-level rows never count as a first child, since the root has no expander to show.
    const bool firstChild = parentNode != 0 && rows.nodes[parentNode].children.size() == 1;
    // With ExpanderOnly the row itself is not announced; only the parent's expander is, and only
    // when this is its first child.
    if (notice == RowNotice::ExpanderOnly && !firstChild) {
        return true;
    }
    GtkTreePath* path = PathOf(rows, node);
    if (notice == RowNotice::Row) {
        GtkTreeIter iter;
        SetIter(rows, &iter, node);
        gtk_tree_model_row_inserted(model, path, &iter);
    }
    if (firstChild) {
        // The parent's expander appears with its first child.
        GtkTreeIter parentIter;
        SetIter(rows, &parentIter, parentNode);
        // Moving the path up turns the new row's path into its parent's path for the has-child
        // notice.
        gtk_tree_path_up(path);
        gtk_tree_model_row_has_child_toggled(model, path, &parentIter);
    }
    gtk_tree_path_free(path);
    return true;
}

bool FindItemRow(GtkTreeModel* model, TreeItem item, GtkTreeIter* row) {
    if (!IsItemTreeModel(model)) {
        return false;
    }
    Rows& rows = RowsOf(model);
    // Item 0, an unknown item, or an item that is not in this model gives false and an invalid
    // iterator; a model of another type leaves row untouched.
    return SetIter(rows, row, item != 0 ? NodeOfItem(rows, item) : 0);
}

}  // namespace toolkit_gtk
