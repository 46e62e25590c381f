// A stand-in for the widget host: it runs until a signal ends it.
#include <unistd.h>

int main() {
    for (;;) ::pause();
}
