// What the writer reads of the operation and its tool.
#include "UnitGCode.h"

double TScriveGCode::ToolFeed() const
{
    return 0;
}
double TScriveGCode::ToolPlungeFeed() const
{
    return 0;
}
double TScriveGCode::ToolSpeed() const
{
    return 0;
}
double TScriveGCode::ToolDiameter() const
{
    return 0;
}
int32_t TScriveGCode::ToolNumber() const
{
    return 0;
}
double TScriveGCode::ParamZRapid() const
{
    return 0;
}
double TScriveGCode::ParamZRetract() const
{
    return 0;
}
bool TScriveGCode::ParamRetractOn() const
{
    return false;
}
bool TScriveGCode::ToolGasOn() const
{
    return false;
}
std::string TScriveGCode::OperationKeyword(int)
{
    return {};
}
