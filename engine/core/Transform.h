#pragma once
// Position in the hierarchy: parent, ordered children (sibling index) and a
// translation/scale (rotation is stored and kept at identity in the math).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Transform : public Component {
public:
    std::shared_ptr<Transform> parent() const { return m_parent.lock(); }
    // Re-parents; a null parent makes the object a scene root. With
    // worldPositionStays the world position and scale are kept.
    void SetParent(const std::shared_ptr<Transform>& parent, bool worldPositionStays = true);

    int childCount() const { return static_cast<int>(m_children.size()); }
    std::shared_ptr<Transform> GetChild(int index) const;
    const std::vector<std::shared_ptr<Transform>>& children() const { return m_children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A descendant by a path of child names ("a/b"); null when absent.
    std::shared_ptr<Transform> Find(const std::string& path) const;
    std::shared_ptr<Transform> root() const;
    bool IsChildOf(const std::shared_ptr<Transform>& ancestor) const;

    Vector3 localPosition() const { return m_localPosition; }
    virtual void SetLocalPosition(Vector3 p);
    Vector3 localScale() const { return m_localScale; }
    virtual void SetLocalScale(Vector3 s);
    Quaternion localRotation() const { return m_localRotation; }
    void SetLocalRotation(Quaternion q) { m_localRotation = q; }
    Vector3 position() const;
    void SetPosition(Vector3 world);
    Vector3 lossyScale() const;

    // Local-to-parent matrix; subclasses (rectangles) add their own offset.
    virtual Matrix4x4 localMatrix() const;
    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().AffineInverse(); }

protected:
    // Called when this transform's parent changed (after the change).
    virtual void OnParentChanged() {}

private:
    friend class GameObject;
    void DetachFromParent();
    static void NotifyParentChanged(const std::shared_ptr<Transform>& t);
    static void NotifyChildrenChanged(const std::shared_ptr<Transform>& t);

    std::weak_ptr<Transform> m_parent;
    std::vector<std::shared_ptr<Transform>> m_children;
    Vector3 m_localPosition{};
    Vector3 m_localScale{1, 1, 1};
    Quaternion m_localRotation{};
};

} // namespace engine
