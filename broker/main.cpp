// tarnwell-broker: hands a card to a member of the group plxcard, after
// checking, when it is asked, that the member and the card may; see the
// administrator's guide, "Access to the cards".
#include "brokermain.h"

int main(int argc, char **argv)
{
    return brokerMain(argc, argv, {});
}
