// The frame benchmark's textured workloads drawn with SFML's vertex arrays,
// for the side-by-side figures of scripts/bench --peers:
//
//   bench_peer_sfml WORKLOAD [N] [--quads] [--frames WARMUP,MEASURED]
//
// WORKLOAD: sprites, mixed, tiny (N, default 10,000) or demo. What
// bench_frames draws, as a user of SFML would batch it, with the same window
// size, sprite sizes, positions and images (bench_scene.h), then glFinish
// and display. An array is drawn with one texture, so whenever the texture
// changes (mixed keeps the order of its sprites) what came before goes out
// first. Two idioms:
//   default   an sf::VertexArray of triangles, six vertices a sprite,
//             cleared and appended anew every frame;
//   --quads   an sf::Quads vertex array of four vertices a sprite, SFML 2.5's
//             batched idiom: texture coordinates and colours written once,
//             positions every frame, each run of one texture drawn as a
//             range of it.
// The window is SFML's default one (it asks for no depth or stencil buffer).
// Prints the window's "@window" line and bench_frames' "@row" line.
#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_scene.h"

int main(int argc, char** argv)
{
    const bench_scene::PeerArgs args =
        bench_scene::peer_args(argc, argv, "bench_peer_sfml", false, true);
    const std::string& workload = args.workload;
    const int n = args.n;

    sf::RenderWindow window(sf::VideoMode(bench_scene::window_width, bench_scene::window_height),
                            "bench", sf::Style::Titlebar | sf::Style::Close);
    window.setVerticalSyncEnabled(false);
    GLint depth_bits = 0, stencil_bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
    bench_scene::print_window(depth_bits, stencil_bits);

    std::vector<sf::Texture> textures;
    if (args.demo) {
        textures.emplace_back();
        if (!textures[0].loadFromFile("assets/cat.png")) {
            fprintf(stderr, "bench_peer_sfml: cannot load assets/cat.png\n");
            return 1;
        }
    } else {
        const int count = bench_scene::peer_textures(args);
        textures.resize((size_t)count);
        for (int i = 0; i < count; i++) {
            std::vector<unsigned char> px = bench_scene::sprite_pixels(i);
            if (!textures[(size_t)i].create(bench_scene::sprite_image_side,
                                            bench_scene::sprite_image_side)) {
                fprintf(stderr, "bench_peer_sfml: cannot create a texture\n");
                return 1;
            }
            textures[(size_t)i].update(px.data());
        }
    }
    for (sf::Texture& t : textures)
        t.setSmooth(true); // linear, as the library's textures
    // One set of texture coordinates serves every sprite of a workload.
    const sf::Vector2u size = textures[0].getSize();
    const float u = (float)size.x, v = (float)size.y;
    for (const sf::Texture& t : textures)
        if (t.getSize() != size) {
            fprintf(stderr, "bench_peer_sfml: textures of different sizes\n");
            return 1;
        }

    bench_scene::Generator gen;
    bool quit = false;
    auto poll_and_clear = [&] {
        sf::Event event;
        while (window.pollEvent(event))
            quit = quit || event.type == sf::Event::Closed;
        window.clear(sf::Color::Black);
    };

    sf::VertexArray triangles(sf::Triangles);
    auto triangles_frame = [&] {
        poll_and_clear();
        triangles.clear();
        uint32_t current = 0;
        for (int i = 0; i < n; i++) {
            const bench_scene::PeerQuad q =
                bench_scene::next_peer_quad(args, gen, (uint32_t)textures.size());
            if (q.texture != current && triangles.getVertexCount() > 0) {
                window.draw(triangles, &textures[current]);
                triangles.clear();
            }
            current = q.texture;
            const float x0 = q.x - q.side / 2.0f, y0 = q.y - q.side / 2.0f, s = q.side;
            const sf::Vertex corners[6] = {
                sf::Vertex({x0, y0 + s}, {0.0f, v}), sf::Vertex({x0, y0}, {0.0f, 0.0f}),
                sf::Vertex({x0 + s, y0}, {u, 0.0f}), sf::Vertex({x0, y0 + s}, {0.0f, v}),
                sf::Vertex({x0 + s, y0}, {u, 0.0f}), sf::Vertex({x0 + s, y0 + s}, {u, v}),
            };
            for (const sf::Vertex& c : corners)
                triangles.append(c);
        }
        if (triangles.getVertexCount() > 0)
            window.draw(triangles, &textures[current]);
        glFinish();
        window.display();
    };

    // Colours stay white, as constructed; texture coordinates are set here.
    sf::VertexArray quads(sf::Quads, 4 * (size_t)n);
    for (size_t i = 0; i < (size_t)n; i++) {
        quads[4 * i + 0].texCoords = {0.0f, 0.0f};
        quads[4 * i + 1].texCoords = {u, 0.0f};
        quads[4 * i + 2].texCoords = {u, v};
        quads[4 * i + 3].texCoords = {0.0f, v};
    }
    auto quads_frame = [&] {
        poll_and_clear();
        uint32_t current = 0;
        size_t first = 0; // the first quad of the run of `current`
        for (size_t i = 0; i < (size_t)n; i++) {
            const bench_scene::PeerQuad q =
                bench_scene::next_peer_quad(args, gen, (uint32_t)textures.size());
            if (q.texture != current && i > first) {
                window.draw(&quads[4 * first], 4 * (i - first), sf::Quads, &textures[current]);
                first = i;
            }
            current = q.texture;
            const float x0 = q.x - q.side / 2.0f, y0 = q.y - q.side / 2.0f, s = q.side;
            quads[4 * i + 0].position = {x0, y0};
            quads[4 * i + 1].position = {x0 + s, y0};
            quads[4 * i + 2].position = {x0 + s, y0 + s};
            quads[4 * i + 3].position = {x0, y0 + s};
        }
        if ((size_t)n > first)
            window.draw(&quads[4 * first], 4 * ((size_t)n - first), sf::Quads, &textures[current]);
        glFinish();
        window.display();
    };

    const bench_scene::Figures f =
        args.quads ? bench_scene::time_frames(quads_frame, args.warmup, args.measured)
                   : bench_scene::time_frames(triangles_frame, args.warmup, args.measured);
    if (quit)
        return 1;
    bench_scene::print_row(((args.quads ? "sfml-quads-" : "sfml-") + workload).c_str(), n, f);
    return 0;
}
