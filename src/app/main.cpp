#include "app/start.h"

int main(int argc, char** argv) {
    return tessly::app::start(argc, argv);
}
