// The frame benchmark's textured workloads drawn with SFML's sf::VertexArray,
// for the side-by-side figures of scripts/bench --peers:
//
//   bench_peer_sfml WORKLOAD [N]      sprites, mixed (N, default 10,000) or demo
//
// What bench_frames draws, as a user of SFML would batch it: the same window
// size, sprite sizes, positions and images (bench_scene.h), six vertices a
// sprite appended to one vertex array, which is drawn with one texture, so
// whenever the texture changes (mixed keeps the order of its sprites) the
// array drawn so far goes out first. Then glFinish and display. Prints
// bench_frames' "@row" line.
#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_scene.h"

int main(int argc, char** argv)
{
    const bench_scene::PeerArgs args = bench_scene::peer_args(argc, argv, "bench_peer_sfml");
    const std::string& workload = args.workload;
    const bool demo = args.demo;
    const int n = args.n;

    sf::RenderWindow window(sf::VideoMode(bench_scene::window_width, bench_scene::window_height),
                            "bench", sf::Style::Titlebar | sf::Style::Close);
    window.setVerticalSyncEnabled(false);

    std::vector<sf::Texture> textures;
    if (demo) {
        textures.emplace_back();
        if (!textures[0].loadFromFile("assets/cat.png")) {
            fprintf(stderr, "bench_peer_sfml: cannot load assets/cat.png\n");
            return 1;
        }
    } else {
        const int count = workload == "mixed" ? bench_scene::mixed_textures : 1;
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

    bench_scene::Generator gen;
    const float side = demo ? bench_scene::demo_side : (float)bench_scene::sprite_side;
    sf::VertexArray vertices(sf::Triangles);
    bool quit = false;
    auto frame = [&] {
        sf::Event event;
        while (window.pollEvent(event))
            quit = quit || event.type == sf::Event::Closed;
        window.clear(sf::Color::Black);
        vertices.clear();
        uint32_t current = 0;
        for (int i = 0; i < n; i++) {
            float x, y;
            uint32_t t = 0;
            if (demo) {
                bench_scene::next_demo_centre(&x, &y);
            } else {
                bench_scene::Sprite s = bench_scene::next_sprite(gen, (uint32_t)textures.size());
                x = s.x;
                y = s.y;
                t = s.texture;
            }
            if (t != current && vertices.getVertexCount() > 0) {
                window.draw(vertices, &textures[current]);
                vertices.clear();
            }
            current = t;
            const sf::Vector2u size = textures[t].getSize();
            const float x0 = x - side / 2.0f, y0 = y - side / 2.0f;
            const float u = (float)size.x, v = (float)size.y;
            const sf::Vertex corners[6] = {
                sf::Vertex({x0, y0 + side}, {0.0f, v}), sf::Vertex({x0, y0}, {0.0f, 0.0f}),
                sf::Vertex({x0 + side, y0}, {u, 0.0f}), sf::Vertex({x0, y0 + side}, {0.0f, v}),
                sf::Vertex({x0 + side, y0}, {u, 0.0f}), sf::Vertex({x0 + side, y0 + side}, {u, v}),
            };
            for (const sf::Vertex& c : corners)
                vertices.append(c);
        }
        if (vertices.getVertexCount() > 0)
            window.draw(vertices, &textures[current]);
        glFinish();
        window.display();
    };
    const bench_scene::Figures f = bench_scene::time_frames(frame);
    if (quit)
        return 1;
    bench_scene::print_row(("sfml-" + workload).c_str(), n, f);
    return 0;
}
