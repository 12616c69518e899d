// The player executable. For now it only proves the build links end to end.
#include "engine/core/Debug.h"

int main() {
    engine::Debug::Log("player: started");
    return 0;
}
