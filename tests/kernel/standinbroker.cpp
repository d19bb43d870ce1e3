// The card broker as it is built, but for the stand-in cards' IDs, which the guests' emulated
// machines have in place of the PLX 9052's: every check and every step else as in tarnwell-broker.
#include "brokermain.h"

int main(int argc, char **argv)
{
    BrokerSettings settings;
    settings.cards = {0x1498, 0x30C8};
    return brokerMain(argc, argv, settings);
}
