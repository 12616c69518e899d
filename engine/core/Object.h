#pragma once
// The base of every engine object: a name, a unique instance id and a
// destroyed flag. Objects are shared (std::shared_ptr); a destroyed object
// stays in memory while referenced but reads as gone: IsAlive() is false from
// the moment Destroy is called.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class GameObject;
class Component;
class Behaviour;

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int64_t instanceId() const { return m_instanceId; }
    bool IsAlive() const { return !m_destroyed; }

    // Marks the object destroyed now and finishes the destruction (hooks,
    // detaching, release) at the end of the frame. Destroying twice is harmless.
    static void Destroy(const std::shared_ptr<Object>& object);
    // Finishes the destruction at once.
    static void DestroyImmediate(const std::shared_ptr<Object>& object);

protected:
    explicit Object(std::string name);
    // Called once, when the destruction is finished (end of frame or immediate).
    virtual void FinishDestroy() {}
    void MarkDestroyed() { m_destroyed = true; }
    friend class Engine;
    friend class GameObject;
    friend class Component;
    friend class Behaviour;

private:
    static void MarkForDestroy(Object& o);

    std::string m_name;
    int64_t m_instanceId;
    bool m_destroyed = false;
    bool m_destroyFinished = false;
};

// True when `object` is set and not destroyed: the "fake null" test.
template <class T>
bool IsAlive(const std::shared_ptr<T>& object) {
    return object && object->IsAlive();
}

} // namespace engine
