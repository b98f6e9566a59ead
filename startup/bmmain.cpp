#include "bmmain.h"

bool Main()
{
    return false;
}
