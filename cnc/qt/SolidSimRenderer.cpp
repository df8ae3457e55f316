#include "SolidSimRenderer.h"

#include "QVGuard.h"
#include "SceneNodes.h"

#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTimer>

#include <GL/gl.h>

#include <memory>
#include <optional>

namespace {

// The buffer of the grid last drawn, in the context it was made in.
struct TGridBuffer {
    QOpenGLContext* Context = nullptr;
    GLuint Buffer = 0;
    const TNcVisu* Grid = nullptr;
    uint64_t Revision = ~uint64_t(0);
    GLsizei Vertices = 0;
    size_t NormalOffset = 0, ColourOffset = 0;
    size_t Bytes = 0;
    TNcMesh Mesh; // kept to reuse its memory
};

TGridBuffer& Buffer()
{
    static TGridBuffer b;
    return b;
}

} // namespace

void RenderSolidGrid(const TNcVisu& Grid, TRenderContext& Context)
{
    (void)Context;
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (!ctx)
        return;
    QOpenGLFunctions* f = ctx->functions();
    TGridBuffer& b = Buffer();
    if (b.Context != ctx) {
        // A buffer of another (possibly gone) context is not ours to free here.
        b = {};
        b.Context = ctx;
    }
    if (!b.Buffer)
        f->glGenBuffers(1, &b.Buffer);
    f->glBindBuffer(GL_ARRAY_BUFFER, b.Buffer);
    if (b.Grid != &Grid || b.Revision != Grid.Revision) {
        Grid.BuildMesh(b.Mesh);
        const size_t pos = b.Mesh.Positions.size() * sizeof(float);
        const size_t nor = b.Mesh.Normals.size() * sizeof(float);
        const size_t col = b.Mesh.Colours.size();
        // The storage is kept while the size stays: a cut changes the heights, not the count.
        if (pos + nor + col != b.Bytes) {
            f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pos + nor + col), nullptr, GL_DYNAMIC_DRAW);
            b.Bytes = pos + nor + col;
        }
        f->glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(pos), b.Mesh.Positions.data());
        f->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(pos), GLsizeiptr(nor), b.Mesh.Normals.data());
        f->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(pos + nor), GLsizeiptr(col), b.Mesh.Colours.data());
        b.NormalOffset = pos;
        b.ColourOffset = pos + nor;
        b.Vertices = GLsizei(b.Mesh.VertexCount());
        b.Grid = &Grid;
        b.Revision = Grid.Revision;
    }

    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // One light along the line of sight, both faces lit: the walls seen from inside stay visible.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_NORMALIZE);
    glTranslated(Grid.StockOrigin.X, Grid.StockOrigin.Y, Grid.StockOrigin.Z);
    glColor4f(0, 1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(b.NormalOffset));
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, reinterpret_cast<const void*>(b.ColourOffset));
    glDrawArrays(GL_TRIANGLES, 0, b.Vertices);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopMatrix();
    glPopAttrib();
}

TSimPacing QtSimPacing()
{
    TSimPacing p;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    p.TickCount = [clock] { return uint64_t(clock->elapsed()); };
    // One timer for the simulator's plays, which come one at a time; it goes with the pacing.
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    auto current = std::make_shared<TSimSlice>();
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [t = timer.get(), current] {
        // A copy: the slice that ends a play may start the next, which takes the timer over.
        const TSimSlice slice = *current;
        std::optional<uint32_t> pause;
        GuardedCall([&] { pause = slice(); });
        if (pause)
            t->start(int(*pause));
    });
    p.StartTimed = [timer, current](const TSimSlice& Slice) {
        timer->stop();
        *current = Slice;
        if (const std::optional<uint32_t> pause = Slice())
            timer->start(int(*pause));
    };
    return p;
}
